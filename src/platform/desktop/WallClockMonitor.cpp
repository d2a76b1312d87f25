#include "platform/desktop/WallClockMonitor.h"

#include <cmath>

namespace zelmor {

WallClockMonitor::WallClockMonitor(Executor& executor, const WallClock& wallClock, SystemEvents& events)
    : executor_(executor), wallClock_(wallClock), events_(events), offset_(offset())
{
    armTick();
    // Monotonic time stands still while the computer sleeps: a wake is a move of the wall clock.
    wakeSubscription_ = events_.onWake([this] { check(); });
}

void WallClockMonitor::check()
{
    const double now = offset();
    if (std::abs(now - offset_) <= moveTolerance)
        return;
    offset_ = now;
    armTick();  // on the new clock's minute boundary
    events_.clockMoved();
}

double WallClockMonitor::offset() const
{
    return wallClock_.now() - executor_.monotonicNow();
}

// At the minute boundary, when the application wakes anyway to show the new minute.
void WallClockMonitor::armTick()
{
    const double now = wallClock_.now();
    tick_ = executor_.postAfter(std::floor(now / 60) * 60 + 60 - now, [this] {
        armTick();
        check();
    });
}

}  // namespace zelmor
