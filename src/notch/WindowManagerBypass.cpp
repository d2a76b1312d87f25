#include "WindowManagerBypass.h"

#include <algorithm>
#include <array>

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

}  // namespace

WindowManagerBypass::WindowManagerBypass(Executor& executor, std::function<void()> bypass)
    : executor_(executor), bypass_(std::move(bypass))
{
}

WindowManagerBypass::~WindowManagerBypass()
{
    pendingBypass_.cancel();
}

Rect WindowManagerBypass::placeClear(const Rect& window, const Rect& notchWindow, const Rect& area) const
{
    const Rect frame = framed(window);
    if (!bypasses_ || !meet(frame, notchWindow))
        return window;
    const double x = within(frame.x, frame.width, area.x, area.maxX());
    const double y = within(frame.y, frame.height, area.y, area.maxY());
    const std::array<Rect, 3> clear{{
        {x, notchWindow.maxY(), frame.width, frame.height},
        {notchWindow.maxX(), y, frame.width, frame.height},
        {notchWindow.x - frame.width, y, frame.width, frame.height},
    }};
    const auto fits = std::find_if(clear.begin(), clear.end(), [&](const Rect& place) { return holds(area, place); });
    return fits == clear.end() ? window : unframed(*fits);
}

void WindowManagerBypass::asked(const Rect& rect)
{
    asked_ = rect;
    placement_.asked(rect);
}

void WindowManagerBypass::placed(const Rect& window, const Rect& frame)
{
    if (!asked_)
        return;
    displacement_ = {window.x - asked_->x, window.y - asked_->y};
    if (bypasses_ || placement_.placed(window, frame) != DockPlacement::Verdict::refused)
        return;
    bypasses_ = true;
    pendingBypass_ = executor_.postAfter(0, [this] { bypass_(); });
}

}  // namespace zelmor
