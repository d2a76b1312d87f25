#include "WindowClearance.h"

#include <algorithm>

namespace zelmor {

namespace {

// What a window manager's frame may add around a window: a title bar above it (i3's, awesome's and
// fvwm's are 18 to 22 px), a border elsewhere.
constexpr double titleBar = 32;
constexpr double border = 8;

Rect framed(const Rect& window)
{
    return {window.x - border, window.y - titleBar, window.width + 2 * border, window.height + titleBar + border};
}

Rect unframed(const Rect& frame)
{
    return {frame.x + border, frame.y + titleBar, frame.width - 2 * border, frame.height - titleBar - border};
}

bool meet(const Rect& a, const Rect& b)
{
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

bool holds(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// The start of a length `length` moved as little as possible to lie between `low` and `high`.
double within(double start, double length, double low, double high)
{
    return std::max(low, std::min(start, high - length));
}

// `frame` moved onto `side` of `obstacle`, and along it into `area`.
Rect beside(const Rect& frame, const Rect& obstacle, const Rect& area, ClearSide side)
{
    const double x = within(frame.x, frame.width, area.x, area.maxX());
    const double y = within(frame.y, frame.height, area.y, area.maxY());
    switch (side) {
    case ClearSide::left:
        return {obstacle.x - frame.width, y, frame.width, frame.height};
    case ClearSide::right:
        return {obstacle.maxX(), y, frame.width, frame.height};
    case ClearSide::below:
        return {x, obstacle.maxY(), frame.width, frame.height};
    case ClearSide::above:
        return {x, obstacle.y - frame.height, frame.width, frame.height};
    }
}

}  // namespace

Rect placeClearOf(const Rect& window, const Rect& obstacle, const Rect& area, std::span<const ClearSide> sides)
{
    const Rect frame = framed(window);
    if (!meet(frame, obstacle))
        return window;
    for (const ClearSide side : sides) {
        if (const Rect place = beside(frame, obstacle, area, side); holds(area, place))
            return unframed(place);
    }
    return window;
}

}  // namespace zelmor
