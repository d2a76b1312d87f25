#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace zelmor::testing {

// Runs the Qt event loop until `done` holds, for `timeoutMs` at most; whether it holds.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace zelmor::testing
