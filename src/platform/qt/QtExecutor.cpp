/*
 * Runs callbacks on the thread's Qt event loop. `post` queues work onto `context_`. `postAfter`
 * records an absolute monotonic deadline, and `arm` starts a single-shot timer owned by `context_`
 * for at most `longestTimer_`. Each time a slice ends, it re-arms until the deadline passes. The
 * deadline and its `TimerHandle` share one state, whose `cancelled` flag and `onCancel` hook stop
 * the current slice.
 */
#include "QtExecutor.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace zelmor {

struct QtExecutor::Deadline {
    double at;  // monotonic seconds
    std::function<void()> fn;
    std::shared_ptr<TimerHandle::State> state;
};

QtExecutor::QtExecutor(std::chrono::milliseconds longestTimer) : longestTimer_(longestTimer)
{
    elapsed_.start();
}

QtExecutor::~QtExecutor()
{
    endLifetime();
}

void QtExecutor::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        &context_, [this, fn = std::move(fn)] { runGuarded(fn); }, Qt::QueuedConnection);
}

TimerHandle QtExecutor::postAfter(double seconds, std::function<void()> fn)
{
    assertOwningThread();
    auto state = std::make_shared<TimerHandle::State>();
    // A negative delay is clamped to zero, making the deadline now.
    arm(std::make_shared<Deadline>(Deadline{monotonicNow() + std::max(0.0, seconds), std::move(fn), state}));
    return TimerHandle(state);
}

void QtExecutor::arm(std::shared_ptr<Deadline> deadline)
{
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, deadline] {
        // Queued before any return, so each slice's timer is freed whether it was cancelled,
        // re-armed or fired.
        timer->deleteLater();
        if (deadline->state->cancelled)
            return;
        // With `longestTimer_` at 1000 ms and a 2.5 s delay, the slices run for 1000, 1000 and 500
        // ms.
        if (monotonicNow() < deadline->at) {  // a long delay's slice ended: wait for the rest
            arm(deadline);
            return;
        }
        deadline->state->cancelled = true;  // fired: no longer armed
        deadline->state->onCancel = nullptr;
        runGuarded(deadline->fn);
    });
    // Each re-arm replaces the hook with the new slice's timer; the `QPointer` skips a timer that
    // is already deleted.
    deadline->state->onCancel = [guard = QPointer<QTimer>(timer)] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    // Rounded up so the timer never fires before the deadline: 0.4 ms left starts a 1 ms timer; a
    // deadline already past starts one of 0 ms.
    const double remainingMs = std::ceil((deadline->at - monotonicNow()) * 1000.0);
    const double sliceMs = std::clamp(remainingMs, 0.0, static_cast<double>(longestTimer_.count()));
    timer->start(static_cast<int>(sliceMs));
}

double QtExecutor::monotonicNow() const
{
    // Seconds since the executor was constructed, when `elapsed_` was started.
    return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9;
}

void QtExecutor::assertOwningThread() const
{
    assert(QThread::currentThread() == context_.thread() && "QtExecutor used from another thread");
}

}  // namespace zelmor
