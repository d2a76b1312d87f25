/*
 * Drives a view's frames while its values move. Each animate call extends runUntil_ to the latest
 * settle time, and for motion extends motionUntil_ too. frame re-arms while now is before
 * runUntil_ and then calls onFrame_, so the call made after settling draws the last frame and arms
 * nothing.
 */
#include "Animator.h"

#include <algorithm>

namespace zelmor {

Animator::Animator(Executor& executor, std::function<void()> onFrame)
    : executor_(executor), onFrame_(std::move(onFrame))
{
}

void Animator::animate(AnimatedValue& value, double target, const AnimationCurve& curve, FramePace pace)
{
    value.animate(target, curve, now());
    runUntil_ = std::max(runUntil_, value.settleTime());
    if (pace == FramePace::motion)
        motionUntil_ = std::max(motionUntil_, value.settleTime());
    // A motion that starts while only fades run gets its first frame at its own pace.
    if (!frameTimer_.isArmed() || armedInterval_ > interval())
        scheduleFrame();
}

double Animator::interval() const
{
    return now() < motionUntil_ ? motionInterval : fadeInterval;
}

void Animator::scheduleFrame()
{
    armedInterval_ = interval();
    // Stores the pace it was armed at, so animate can tell when a faster pace needs a new timer.
    frameTimer_ = executor_.postAfter(armedInterval_, [this] { frame(); });
}

void Animator::frame()
{
    // The timer is re-armed before onFrame_ runs, so the callback sees isRunning as true.
    if (now() < runUntil_)
        scheduleFrame();
    onFrame_();
}

}  // namespace zelmor
