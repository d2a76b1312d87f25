/*
 * Sends errors the executor catches to the installed handler or, without one, to standard error.
 * It also cancels timers, turns an exception_ptr into text and reads the system wall clock.
 */
#include "Executor.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace zelmor {

void TimerHandle::cancel()
{
    if (!state_ || state_->cancelled)
        return;
    // Set before the release runs, so a nested cancel() from it returns at once. Moving `onCancel`
    // out means the release runs at most once.
    state_->cancelled = true;
    if (auto release = std::move(state_->onCancel))
        release();
}

void Executor::reportUnhandledError(std::exception_ptr error) noexcept
{
    if (!errorHandler_) {
        handleUnhandledError(error);
        return;
    }
    try {
        errorHandler_(error);
    } catch (...) {
        // What the handler throws goes to the default treatment instead.
        handleUnhandledError(std::current_exception());  // a handler that throws is not retried
    }
}

void Executor::runGuarded(const std::function<void()>& fn) noexcept
{
    try {
        fn();
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

void Executor::handleUnhandledError(std::exception_ptr error) noexcept
{
    std::fprintf(stderr, "zelmor: unhandled error: %s\n", describeError(error).c_str());
}

std::string describeError(std::exception_ptr error)
{
    // A null exception_ptr cannot be rethrown, so it is described here.
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

double SystemWallClock::now() const
{
    using namespace std::chrono;
    // Whole and fractional seconds since the system clock's epoch.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zelmor
