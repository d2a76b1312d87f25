/*
 * Computes the top-left corner of an accessory window from the recorded pointer position and the
 * screen's usable area.
 */
#include "AccessoryWindowPlacement.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double margin = 8;
constexpr double pointerGap = 45;
constexpr double aboveThePointer = 10;

}  // namespace

ScreenPoint accessoryWindowOrigin(Size size, std::optional<ScreenPoint> pointer, const Rect& visible)
{
    if (!pointer)
        return {visible.x + (visible.width - size.width) / 2, visible.y + (visible.height - size.height) / 2};
    // The right-edge limit is applied first and the left margin last, so a window too wide for the
    // area sits at the left margin. Example: area x 0, width 1000, window 300, pointer x 900 gives
    // min(692, 945) = 692.
    const double x = std::max(std::min(visible.maxX() - size.width - margin, pointer->x + pointerGap),
                              visible.x + margin);
    // Only the bottom edge limits the top; a pointer near the top of the screen can place the
    // window above the usable area.
    const double top = std::min(pointer->y - aboveThePointer, visible.maxY() - margin - size.height);
    return {x, top};
}

}  // namespace zelmor
