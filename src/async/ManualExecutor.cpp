/*
 * Runs posted work and timers only when a test calls runUntilIdle() or advance(), always on the
 * thread that created the executor. Posted callbacks wait in a FIFO deque. Timers wait in a map
 * keyed by (deadline, arming sequence), so timers with equal deadlines fire in the order they were
 * armed. runOneDue() empties the queue before it fires the earliest due timer, and both run loops
 * rethrow a held error after every step.
 */
#include "ManualExecutor.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace zelmor {

ManualExecutor::~ManualExecutor()
{
    endLifetime();
    // Handles may outlive us; their cancel() must not reach back into a dead executor.
    for (auto& [key, timer] : timers_)
        timer.state->onCancel = nullptr;
    // Releasing the queue and the timers may release tasks; they must not post into us.
    queue_.clear();
    timers_.clear();
    if (heldError_) {
        std::fprintf(stderr, "ManualExecutor: unhandled error never rethrown: %s\n",
                     describeError(heldError_).c_str());
        std::abort();
    }
}

void ManualExecutor::post(std::function<void()> fn)
{
    assertOwningThread();
    queue_.push_back(std::move(fn));
}

TimerHandle ManualExecutor::postAfter(double seconds, std::function<void()> fn)
{
    assertOwningThread();
    auto state = std::make_shared<TimerHandle::State>();
    // Negative delays clamp to now: at monotonic 5, postAfter(-1) gets deadline 5. The sequence
    // number keeps keys with equal deadlines unique.
    const auto key = std::make_pair(monotonic_ + std::max(0.0, seconds), nextSequence_++);
    timers_.emplace(key, Timer{std::move(fn), state});
    // Cancelling erases by key, so onCancel is cleared when the timer fires and when the executor
    // dies.
    state->onCancel = [this, key] { timers_.erase(key); };
    return TimerHandle(state);
}

bool ManualExecutor::runOneDue(double horizon)
{
    if (!queue_.empty()) {
        auto fn = std::move(queue_.front());
        queue_.pop_front();
        runGuarded(fn);
        return true;
    }
    // A timer runs only once the queue is empty and its deadline is no later than the horizon.
    if (timers_.empty() || timers_.begin()->first.first > horizon)
        return false;
    // The node leaves the map before its callback runs, so the callback may arm or cancel timers
    // safely. The clock moves to the deadline, so the callback sees its own deadline as now.
    auto node = timers_.extract(timers_.begin());
    monotonic_ = std::max(monotonic_, node.key().first);
    node.mapped().state->onCancel = nullptr;
    node.mapped().state->cancelled = true;  // fired: no longer armed
    runGuarded(node.mapped().fn);
    return true;
}

void ManualExecutor::runUntilIdle()
{
    assertOwningThread();
    rethrowHeldError();
    while (runOneDue(monotonic_))
        rethrowHeldError();
}

void ManualExecutor::advance(double seconds)
{
    assertOwningThread();
    rethrowHeldError();
    const double target = monotonic_ + std::max(0.0, seconds);
    while (runOneDue(target))
        rethrowHeldError();
    // At monotonic 2, advance(3) fires timers due at 3 and at 4.5 with the clock at each deadline,
    // then leaves the clock at 5.
    monotonic_ = target;
}

std::size_t ManualExecutor::pendingTimerCount() const
{
    return timers_.size();
}

void ManualExecutor::handleUnhandledError(std::exception_ptr error) noexcept
{
    // Only the first error is kept; later ones are dropped.
    if (!heldError_)
        heldError_ = error;
}

void ManualExecutor::rethrowHeldError()
{
    if (auto error = std::exchange(heldError_, nullptr))
        std::rethrow_exception(error);
}

void ManualExecutor::assertOwningThread() const
{
    assert(std::this_thread::get_id() == owner_ && "ManualExecutor used from another thread");
}

}  // namespace zelmor
