#pragma once

#include "Executor.h"

#include <utility>

namespace zelmor {

// The one owner of an armed timer: destroying it, or giving it another timer, cancels the timer it
// held, so a callback never outlives the object that armed it. Move-only; an empty one (default-made,
// moved from, cancelled, or holding a timer that fired) is not armed. Main thread only.
class ScopedTimer {
public:
    ScopedTimer() = default;
    // Takes over a timer just armed: `timer_ = executor.postAfter(...)`.
    ScopedTimer(TimerHandle timer) : timer_(std::move(timer)) {}
    ~ScopedTimer() { timer_.cancel(); }

    ScopedTimer(ScopedTimer&& other) noexcept : timer_(std::exchange(other.timer_, {})) {}
    ScopedTimer& operator=(ScopedTimer&& other) noexcept
    {
        if (this != &other) {
            timer_.cancel();
            timer_ = std::exchange(other.timer_, {});
        }
        return *this;
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    // Its callback never runs; the object is empty afterwards.
    void cancel() { std::exchange(timer_, {}).cancel(); }
    bool isArmed() const { return timer_.isArmed(); }

private:
    TimerHandle timer_;
};

}  // namespace zelmor
