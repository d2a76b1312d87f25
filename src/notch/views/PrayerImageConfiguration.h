#pragma once

#include "core/PrayerInfo.h"
#include "notch/PrayerTimelineValues.h"
#include "platform/desktop/ScreenDescription.h"

#include <optional>

namespace zelmor {

// What a prayer artwork shows: the still of `kind` (none: a clear square), `size` wide and
// `height` (else `size`) high, with continuous corners, magnified by `zoom` about its bottom
// centre and cropped to its frame; the video of `transitionKind` (else `kind`) plays over it.
struct PrayerImageConfiguration {
    std::optional<PrayerInfo::Kind> kind;
    double size = 0;
    std::optional<double> height;
    double cornerRadius = 0;
    std::optional<PrayerInfo::Kind> transitionKind;
    double zoom = 1;

    Size frameSize() const { return {size, height.value_or(size)}; }
    friend bool operator==(const PrayerImageConfiguration&, const PrayerImageConfiguration&) = default;
};

// Where the magnified artwork is drawn in its frame (origin at the frame's top-left corner):
// `zoom` times the frame, its bottom centre on the frame's.
Rect prayerImageDrawnRect(const PrayerImageConfiguration& configuration);

// The pill's leading artwork for a snapshot: the still of the kind shown as current (Isha
// before Fajr), or a clear square without a schedule. It never plays.
PrayerImageConfiguration pillArtwork(const PrayerTimelineValues& values, double size, double cornerRadius);

}  // namespace zelmor
