#pragma once

#include "async/Executor.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <limits>

namespace zelmor {

// The application's executor: runs callbacks on the Qt event loop of the thread that made it.
// post() may be called from any thread; everything else from that thread only.
// Without a handler of its own, an unhandled error is written to standard error.
class QtExecutor final : public Executor {
public:
    // A QTimer holds at most INT_MAX milliseconds (24.8 days); longer delays re-arm for the rest.
    explicit QtExecutor(std::chrono::milliseconds longestTimer = std::chrono::milliseconds(
                            std::numeric_limits<int>::max()));
    ~QtExecutor() override;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(double seconds, std::function<void()> fn) override;
    double monotonicNow() const override;

private:
    struct Deadline;
    void arm(std::shared_ptr<Deadline> deadline);
    void assertOwningThread() const;

    QObject context_;  // owns the pending timers; destroyed with the executor
    QElapsedTimer elapsed_;
    std::chrono::milliseconds longestTimer_;
};

}  // namespace zelmor
