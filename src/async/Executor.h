#pragma once

#include <functional>
#include <memory>

namespace zelmor {

// A timer armed on an executor. cancel() guarantees the callback never runs.
class TimerHandle {
public:
    struct State {
        bool cancelled = false;
        std::function<void()> onCancel;  // lets a backend release its timer early
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel();
    bool isArmed() const { return state_ && !state_->cancelled; }

private:
    std::shared_ptr<State> state_;
};

// Runs callbacks on the one thread that owns the application's logic.
class Executor {
public:
    virtual ~Executor() = default;

    // Runs fn on a later turn, after everything posted before it.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn once `seconds` of monotonic time have passed (negative counts as zero).
    virtual TimerHandle postAfter(double seconds, std::function<void()> fn) = 0;
    // Monotonic seconds from an arbitrary origin.
    virtual double monotonicNow() const = 0;
};

// The real "now": seconds since the Unix epoch.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual double now() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    double now() const override;
};

}  // namespace zelmor
