#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/ScopedTimer.h"
#include "platform/desktop/SystemEvents.h"

namespace zelmor {

// Tells SystemEvents when the wall clock moved against the monotonic clock: set by hand or by the
// time service, stepped, or jumped on a resume from sleep. Timers run on monotonic time, so
// whatever waits for a wall-clock instant must be armed again then.
//
// It compares both clocks at every minute boundary of the wall clock, after a wake, and whenever
// check() is called: the Linux backend calls it at once when the kernel reports a set of the clock.
// The difference is measured from the one at the last move reported (or at construction), so the
// listeners' timers are never more than `moveTolerance` off; within it the clocks only drift and
// jitter, and nothing is reported. Main thread only; the executor, the clock and the events
// outlive the monitor.
class WallClockMonitor {
public:
    static constexpr double moveTolerance = 2;  // seconds

    WallClockMonitor(Executor& executor, const WallClock& wallClock, SystemEvents& events);
    WallClockMonitor(const WallClockMonitor&) = delete;
    WallClockMonitor& operator=(const WallClockMonitor&) = delete;

    // Compares both clocks now; reports a move beyond the tolerance.
    void check();

private:
    double offset() const;
    void armTick();

    Executor& executor_;
    const WallClock& wallClock_;
    SystemEvents& events_;
    double offset_;  // wall minus monotonic, when the listeners last armed
    ScopedTimer tick_;
    Subscription wakeSubscription_;
};

}  // namespace zelmor
