#include "QtExecutor.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zelmor {

QtExecutor::QtExecutor()
{
    elapsed_.start();
}

QtExecutor::~QtExecutor() = default;

void QtExecutor::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&context_, std::move(fn), Qt::QueuedConnection);
}

TimerHandle QtExecutor::postAfter(double seconds, std::function<void()> fn)
{
    auto state = std::make_shared<TimerHandle::State>();
    auto* timer = new QTimer(&context_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state, fn = std::move(fn)] {
        timer->deleteLater();
        if (state->cancelled)
            return;
        state->cancelled = true;  // fired: no longer armed
        state->onCancel = nullptr;
        fn();
    });
    QPointer<QTimer> guard(timer);
    state->onCancel = [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    const double ms = std::ceil(std::max(0.0, seconds) * 1000.0);
    timer->start(static_cast<int>(std::min(ms, 2'147'483'647.0)));
    return TimerHandle(state);
}

double QtExecutor::monotonicNow() const
{
    return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9;
}

}  // namespace zelmor
