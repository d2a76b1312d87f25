#include "PopoverWindow.h"

#include <algorithm>
#include <array>

namespace zelmor {

namespace {

// Keeps [start, start + length) inside [low, high], the low edge winning when it cannot fit.
double clampInto(double start, double length, double low, double high)
{
    return std::max(low, std::min(start, high - length));
}

// What a window manager's frame may add around a window: a title bar above it (i3's, awesome's and
// fvwm's are 18 to 22 px), a border elsewhere.
constexpr double titleBar = 32;
constexpr double border = 8;

bool meet(const Rect& a, const Rect& b)
{
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

bool holds(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

}  // namespace

Rect PopoverPlacement::clearOf(const Rect& window, const Rect& popover, const Rect& availableArea)
{
    const Rect frame{window.x - border, window.y - titleBar, window.width + 2 * border,
                     window.height + titleBar + border};
    if (!meet(frame, popover))
        return window;
    const double x = clampInto(frame.x, frame.width, availableArea.x, availableArea.maxX());
    const double y = clampInto(frame.y, frame.height, availableArea.y, availableArea.maxY());
    const std::array<Rect, 4> clear{{
        {popover.x - frame.width, y, frame.width, frame.height},
        {popover.maxX(), y, frame.width, frame.height},
        {x, popover.maxY(), frame.width, frame.height},
        {x, popover.y - frame.height, frame.width, frame.height},
    }};
    const auto fits =
        std::find_if(clear.begin(), clear.end(), [&](const Rect& place) { return holds(availableArea, place); });
    if (fits == clear.end())
        return window;
    return {fits->x + border, fits->y + titleBar, window.width, window.height};
}

Rect PopoverPlacement::frame(const Rect& anchor, const Rect& availableArea, double width, double height)
{
    const bool below = anchor.midY() < availableArea.midY();
    const double clearance = anchor.width == 0 && anchor.height == 0 ? pointClearance : 0;
    const double x = anchor.midX() - width / 2;
    const double y = below ? anchor.maxY() + clearance : anchor.y - clearance - height;
    return {clampInto(x, width, availableArea.x + margin, availableArea.maxX() - margin),
            clampInto(y, height, availableArea.y + margin, availableArea.maxY() - margin), width, height};
}

}  // namespace zelmor
