/*
 * Places a zoomed artwork inside its frame, and builds the pill's artwork configuration from a
 * timeline snapshot.
 */
#include "PrayerImageConfiguration.h"

namespace zelmor {

Rect prayerImageDrawnRect(const PrayerImageConfiguration& configuration)
{
    const Size frame = configuration.frameSize();
    const double width = frame.width * configuration.zoom, height = frame.height * configuration.zoom;
    // Bottom-centred: a 40 by 40 frame at zoom 1.1 draws 44 by 44 at (-2, -4), so the overflow
    // goes up and to both sides.
    return {(frame.width - width) / 2, frame.height - height, width, height};
}

PrayerImageConfiguration pillArtwork(const PrayerTimelineValues& values, double size, double cornerRadius)
{
    return {values.displayCurrentKind, size, std::nullopt, cornerRadius, std::nullopt, 1};
}

}  // namespace zelmor
