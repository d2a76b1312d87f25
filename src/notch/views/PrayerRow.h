#pragma once

#include "PlacedText.h"
#include "PrayerImageConfiguration.h"
#include "TextMeasurer.h"
#include "core/Calendar.h"
#include "core/PrayerInfo.h"

#include <optional>
#include <string>

namespace zelmor {

// One line of the day's prayer list: the name at the leading edge, the clock time at the
// trailing one, a hairline above. The current prayer's row stands out by its face and full
// brightness. A value built afresh on every redraw; it reads nothing else.
struct PrayerRow {
    PrayerInfo prayer;
    bool isCurrent = false;
    bool showThumbnail = false;
    TimeZone timeZone;
    bool isResolvingTimeZone = false;
    bool use24HourClock = false;

    // "13:05" or "1:05 PM" in the row's zone; "--:--" while the zone is being resolved.
    std::string timeText() const;
};

// Where a row draws, its origin at the separator's top-left corner.
struct PrayerRowLayout {
    Rect separator;
    Color separatorColor = Color::white(0.1);
    PlacedText name;
    PlacedText time;
    std::optional<Rect> thumbnail;
    PrayerImageConfiguration thumbnailImage;
    double thumbnailOpacity = 1;
    double height = 0;
};

namespace PrayerRowMeasures {
inline constexpr double minimumTimeWidth = 72;
inline constexpr double minimumGap = 8;
TextStyle textStyle(bool isCurrent);
}  // namespace PrayerRowMeasures

PrayerRowLayout layoutPrayerRow(const PrayerRow& row, double width, const TextMeasurer& measurer);

// The separator as drawn, in device pixels: `deviceLine` is the hairline's rectangle mapped to
// the device. Rows stand 32.5 points apart, so half the hairlines would start on a half pixel and
// an aliased fill would drop them: the line takes the whole pixel row its top edge falls in, and
// at least one row, at every scale.
Rect deviceAlignedHairline(const Rect& deviceLine);

}  // namespace zelmor
