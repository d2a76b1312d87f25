#include "Animator.h"

#include <algorithm>

namespace zelmor {

Animator::Animator(Executor& executor, std::function<void()> onFrame)
    : executor_(executor), onFrame_(std::move(onFrame))
{
}

void Animator::animate(AnimatedValue& value, double target, const AnimationCurve& curve)
{
    value.animate(target, curve, now());
    runUntil_ = std::max(runUntil_, value.settleTime());
    if (!frameTimer_.isArmed())
        scheduleFrame();
}

void Animator::scheduleFrame()
{
    frameTimer_ = executor_.postAfter(frameInterval, [this] { frame(); });
}

void Animator::frame()
{
    if (now() < runUntil_)
        scheduleFrame();
    onFrame_();
}

}  // namespace zelmor
