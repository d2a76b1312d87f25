#pragma once

#include "Executor.h"

#include <cstdint>
#include <deque>
#include <map>
#include <thread>
#include <utility>

namespace zelmor {

// A deterministic executor for tests: nothing runs until the test says so, and
// time moves only through advance(). It is also the wall clock, which moves with it.
//
// Without a handler of its own, an unhandled error is rethrown by the runUntilIdle() or
// advance() call that met it (or the next one), so a test fails where the error happened;
// one still held when the executor is destroyed is printed and aborts the program.
// Single-threaded: every call comes from the thread that made it.
class ManualExecutor final : public Executor, public WallClock {
public:
    explicit ManualExecutor(double wallStart = 1'700'000'000.0) : wallOffset_(wallStart) {}
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(double seconds, std::function<void()> fn) override;
    double monotonicNow() const override { return monotonic_; }
    double now() const override { return wallOffset_ + monotonic_; }

    // Runs posted work and timers already due until nothing is left to run now.
    void runUntilIdle();
    // Moves time forward, firing due timers in (deadline, arming order), each at its deadline.
    void advance(double seconds);
    // Jumps the wall clock without moving monotonic time (a user changing the system clock).
    void setWallTime(double epochSeconds) { wallOffset_ = epochSeconds - monotonic_; }

    std::size_t pendingTimerCount() const;

protected:
    void handleUnhandledError(std::exception_ptr error) noexcept override;

private:
    struct Timer {
        std::function<void()> fn;
        std::shared_ptr<TimerHandle::State> state;
    };
    bool runOneDue(double horizon);
    void rethrowHeldError();
    void assertOwningThread() const;

    double monotonic_ = 0;
    double wallOffset_;
    std::uint64_t nextSequence_ = 0;
    std::deque<std::function<void()>> queue_;
    std::map<std::pair<double, std::uint64_t>, Timer> timers_;
    std::exception_ptr heldError_;
    [[maybe_unused]] std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace zelmor
