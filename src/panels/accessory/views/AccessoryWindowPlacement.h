#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <optional>

namespace zelmor {

// A point in global screen coordinates (logical pixels, y growing downwards).
struct ScreenPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Where an accessory window of `size` opens: 45 right of the pointer with its top 10 above it,
// kept 8 inside the left, right and bottom edges of the screen's usable area `visible` (the top is
// not clamped); centred in `visible` when no pointer was recorded.
ScreenPoint accessoryWindowOrigin(Size size, std::optional<ScreenPoint> pointer, const Rect& visible);

}  // namespace zelmor
