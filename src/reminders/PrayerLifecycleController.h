#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "core/AppClock.h"
#include "core/Calendar.h"
#include "platform/desktop/SystemEvents.h"
#include "reminders/AppClockAlarm.h"
#include "reminders/PrayerReminderHost.h"

#include <memory>
#include <optional>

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

    const std::optional<double>& scheduledPrayerRefreshDate() const { return refresh_.armed(); }

    // The first instant of the calendar day after the one containing `date` in `timeZone`, also
    // when that day or the next begins after a skipped midnight; `date` + 86 400 s when the
    // calendar cannot tell.
    static double nextDayStart(double date, const TimeZone& timeZone);

private:
    // One second after the next midnight, while there is a day to refresh.
    std::optional<double> nextRefreshDate() const;
    void sendLater(PrayerReminderEvent event);

    Executor& executor_;
    PrayerReminderHost& viewModel_;
    AppClock& clock_;
    SystemEvents& systemEvents_;
    std::optional<Subscription> wakeObserver_;
    std::optional<Subscription> activationObserver_;
    AppClockAlarm<double> refresh_;
};

}  // namespace zelmor
