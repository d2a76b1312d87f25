#pragma once

#include "async/Executor.h"

#include <QElapsedTimer>
#include <QObject>

namespace zelmor {

// The application's executor: runs callbacks on the Qt event loop of the thread that owns it.
class QtExecutor final : public Executor {
public:
    QtExecutor();
    ~QtExecutor() override;

    void post(std::function<void()> fn) override;
    TimerHandle postAfter(double seconds, std::function<void()> fn) override;
    double monotonicNow() const override;

private:
    QObject context_;  // owns the pending timers; destroyed with the executor
    QElapsedTimer elapsed_;
};

}  // namespace zelmor
