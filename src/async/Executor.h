#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

// The runtime is for the application's main thread: every call below must come from the thread
// that owns the executor, except Executor::post, which any thread may call. Debug builds assert it.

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
//
// What a posted callback, a timer callback, an observer or an unawaited task throws never
// escapes into the event loop: it goes to the unhandled-error handler, and the executor goes on.
class Executor {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    virtual ~Executor() = default;

    // Runs fn on a later turn, after everything posted before it. Safe from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Runs fn once `seconds` of monotonic time have passed (negative counts as zero).
    virtual TimerHandle postAfter(double seconds, std::function<void()> fn) = 0;
    // Monotonic seconds from an arbitrary origin.
    virtual double monotonicNow() const = 0;

    // Replaces the default treatment of unhandled errors (see the concrete executors).
    void setUnhandledErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }
    void reportUnhandledError(std::exception_ptr error) noexcept;
    // Calls fn; what it throws is reported instead of propagated.
    void runGuarded(const std::function<void()>& fn) noexcept;

    // Expires when the executor goes away: work that outlives it checks this before posting.
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

protected:
    // The treatment when no handler is set.
    virtual void handleUnhandledError(std::exception_ptr error) noexcept;
    // First thing in a concrete executor's destructor: what its teardown releases posts nothing.
    void endLifetime() { lifetime_.reset(); }

private:
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
    ErrorHandler errorHandler_;
};

// A short text for an error caught as an exception_ptr.
std::string describeError(std::exception_ptr error);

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
