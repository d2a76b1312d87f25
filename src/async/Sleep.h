#pragma once

#include "TaskContext.h"

#include <coroutine>
#include <memory>

namespace zelmor {

// Suspends the current task for `seconds` on its executor. Ends early with
// CancellationError when the task is (or already was) cancelled.
class SleepAwaiter {
public:
    explicit SleepAwaiter(double seconds) : seconds_(seconds) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const;

private:
    double seconds_;
    std::shared_ptr<bool> wasCancelled_ = std::make_shared<bool>(false);
};

inline SleepAwaiter sleepFor(double seconds)
{
    return SleepAwaiter(seconds);
}

}  // namespace zelmor
