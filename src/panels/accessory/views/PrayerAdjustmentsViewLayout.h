#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"
#include "panels/accessory/PrayerAdjustmentsView.h"

#include <optional>

namespace zelmor {

// The time adjustments window, 360 wide and as high as its content: the header, one row per prayer
// with its offset and the "minus" and "plus" step buttons (index: the row), a divider, and the
// "reset" and "done" pills.
AccessoryDrawing layoutPrayerAdjustmentsView(const PrayerAdjustmentsView& view,
                                             const std::optional<AccessoryPress>& press,
                                             const TextMeasurer& measurer);

}  // namespace zelmor
