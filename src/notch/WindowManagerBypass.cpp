#include "WindowManagerBypass.h"

namespace zelmor {

WindowManagerBypass::WindowManagerBypass(Executor& executor, std::function<void()> bypass)
    : executor_(executor), bypass_(std::move(bypass))
{
}

WindowManagerBypass::~WindowManagerBypass()
{
    pendingBypass_.cancel();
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
