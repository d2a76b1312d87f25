/*
 * Records where the notch window asked to be and where the window manager put it, and passes both
 * to DockPlacement. The first refused verdict switches to bypassing for good and posts the bypass
 * callback on a later turn. placeClear moves other windows only once bypassing.
 */
#include "WindowManagerBypass.h"

#include "platform/desktop/WindowClearance.h"

#include <array>
#include <utility>

namespace zelmor {

WindowManagerBypass::WindowManagerBypass(Executor& executor, std::function<void()> bypass)
    : executor_(executor), bypass_(std::move(bypass))
{
}

WindowManagerBypass::~WindowManagerBypass()
{
    // Cancelling the pending post stops bypass_ from running after destruction.
    pendingBypass_.cancel();
}

Rect WindowManagerBypass::placeClear(const Rect& window, const Rect& notchWindow, const Rect& area) const
{
    static constexpr std::array sides{ClearSide::below, ClearSide::right, ClearSide::left};
    return bypasses_ ? placeClearOf(window, notchWindow, area, sides) : window;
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
    // Updated on every placement, even after the bypass. If x=100 was asked for and the window
    // landed at x=112, displacement.x is 12.
    displacement_ = {window.x - asked_->x, window.y - asked_->y};
    // Once bypassing, DockPlacement is no longer consulted, so the bypass is decided and posted at
    // most once.
    if (bypasses_ || placement_.placed(window, frame) != DockPlacement::Verdict::refused)
        return;
    bypasses_ = true;
    pendingBypass_ = executor_.postAfter(0, [this] { bypass_(); });
}

}  // namespace zelmor
