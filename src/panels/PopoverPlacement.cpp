/*
 * Places the tray popover by its anchor inside the usable screen area. It also finds where another
 * window of ours opens so that it stays clear of the popover.
 */
#include "PopoverWindow.h"

#include "platform/desktop/WindowClearance.h"

#include <algorithm>
#include <array>

namespace zelmor {

namespace {

// Keeps [start, start + length) inside [low, high], the low edge winning when it cannot fit.
double clampInto(double start, double length, double low, double high)
{
    // Example: start 950, length 100, low 8, high 1000 gives min(950, 900) = 900. When length
    // exceeds high - low, the max returns low.
    return std::max(low, std::min(start, high - length));
}

}  // namespace

Rect PopoverPlacement::clearOf(const Rect& window, const Rect& popover, const Rect& availableArea)
{
    // The array's order is the order in which sides are tried.
    static constexpr std::array sides{ClearSide::left, ClearSide::right, ClearSide::below, ClearSide::above};
    return placeClearOf(window, popover, availableArea, sides);
}

Rect PopoverPlacement::frame(const Rect& anchor, const Rect& availableArea, double width, double height)
{
    const bool below = anchor.midY() < availableArea.midY();
    // A zero-size anchor is a point, so the popover stands pointClearance off it. A real rectangle
    // is met edge to edge.
    const double clearance = anchor.width == 0 && anchor.height == 0 ? pointClearance : 0;
    const double x = anchor.midX() - width / 2;
    const double y = below ? anchor.maxY() + clearance : anchor.y - clearance - height;
    return {clampInto(x, width, availableArea.x + margin, availableArea.maxX() - margin),
            clampInto(y, height, availableArea.y + margin, availableArea.maxY() - margin), width, height};
}

}  // namespace zelmor
