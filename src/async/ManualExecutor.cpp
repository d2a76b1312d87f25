#include "ManualExecutor.h"

#include <algorithm>

namespace zelmor {

ManualExecutor::~ManualExecutor()
{
    // Handles may outlive us; their cancel() must not reach back into a dead executor.
    for (auto& [key, timer] : timers_)
        timer.state->onCancel = nullptr;
}

void ManualExecutor::post(std::function<void()> fn)
{
    queue_.push_back(std::move(fn));
}

TimerHandle ManualExecutor::postAfter(double seconds, std::function<void()> fn)
{
    auto state = std::make_shared<TimerHandle::State>();
    const auto key = std::make_pair(monotonic_ + std::max(0.0, seconds), nextSequence_++);
    timers_.emplace(key, Timer{std::move(fn), state});
    state->onCancel = [this, key] { timers_.erase(key); };
    return TimerHandle(state);
}

bool ManualExecutor::runOneDue(double horizon)
{
    if (!queue_.empty()) {
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        fn();
        return true;
    }
    if (timers_.empty() || timers_.begin()->first.first > horizon)
        return false;
    auto node = timers_.extract(timers_.begin());
    monotonic_ = std::max(monotonic_, node.key().first);
    node.mapped().state->onCancel = nullptr;
    node.mapped().state->cancelled = true;  // fired: no longer armed
    node.mapped().fn();
    return true;
}

void ManualExecutor::runUntilIdle()
{
    while (runOneDue(monotonic_)) {
    }
}

void ManualExecutor::advance(double seconds)
{
    const double target = monotonic_ + std::max(0.0, seconds);
    while (runOneDue(target)) {
    }
    monotonic_ = target;
}

std::size_t ManualExecutor::pendingTimerCount() const
{
    return timers_.size();
}

}  // namespace zelmor
