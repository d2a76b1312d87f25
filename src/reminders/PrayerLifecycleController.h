#pragma once

#include "async/Executor.h"
#include "async/OncePerTurn.h"
#include "async/Observed.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "core/AppClock.h"
#include "core/Calendar.h"
#include "platform/SystemEvents.h"
#include "reminders/PrayerReminderHost.h"

#include <memory>
#include <optional>
#include <vector>

namespace zelmor {

// Keeps the day schedules current: tells the view model when the computer wakes and when the
// application becomes active, and sends it `scheduledPrayerRefresh` one second after the next
// local midnight of the location, on the application clock. Re-plans on every write of the state,
// today's schedule, the zone or the clock. Main thread only; held in a shared_ptr, which its tasks
// hold weakly. The host and the clock must outlive it.
class PrayerLifecycleController : public std::enable_shared_from_this<PrayerLifecycleController> {
public:
    PrayerLifecycleController(Executor& executor, PrayerReminderHost& viewModel, AppClock& clock,
                              SystemEvents& systemEvents);
    PrayerLifecycleController(const PrayerLifecycleController&) = delete;
    PrayerLifecycleController& operator=(const PrayerLifecycleController&) = delete;

    void startWakeObserver();
    void startActivationObserver();
    // From now on, changes of the inputs re-plan the refresh.
    void beginObservingRefreshInputs();
    // Plans, keeps or cancels the refresh after midnight.
    void scheduleNextDayRefresh();
    void cancelScheduledRefresh();
    // Ends observing, cancels the refresh and stops listening.
    void stop();

    const std::optional<double>& scheduledPrayerRefreshDate() const { return scheduledPrayerRefreshDate_; }

    // The first instant of the calendar day after the one containing `date` in `timeZone`, also
    // when that day or the next begins after a skipped midnight; `date` + 86 400 s when the
    // calendar cannot tell.
    static double nextDayStart(double date, const TimeZone& timeZone);

private:
    static Task<> sleepThenRefresh(std::weak_ptr<PrayerLifecycleController> self, double target);
    void sendLater(PrayerReminderEvent event);
    void replanRefresh();

    Executor& executor_;
    PrayerReminderHost& viewModel_;
    AppClock& clock_;
    SystemEvents& systemEvents_;
    std::optional<Subscription> wakeObserver_;
    std::optional<Subscription> activationObserver_;
    TaskHandle<> scheduledPrayerRefreshTask_;
    std::optional<double> scheduledPrayerRefreshDate_;
    bool isObservingRefreshInputs_ = false;
    // Several inputs written in one turn re-plan once, after all their observers ran.
    OncePerTurn inputsChanged_;
    std::vector<Subscription> inputObservers_;
};

}  // namespace zelmor
