#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <span>

namespace zelmor {

// A side of a window of ours on which another window may open clear of it.
enum class ClearSide { left, right, below, above };

// Where another window of ours asking for `window` (its own rectangle, a frame not counted) opens
// so that the frame a window manager may add around it (a title bar of up to 32 px above it, a
// border of up to 8 px elsewhere) keeps clear of `obstacle`: on the first of `sides` where the
// framed window fits inside `area`, moved along that side no further than `area` needs. Where it
// asked when its frame does not meet `obstacle`, or when no side holds it.
Rect placeClearOf(const Rect& window, const Rect& obstacle, const Rect& area, std::span<const ClearSide> sides);

}  // namespace zelmor
