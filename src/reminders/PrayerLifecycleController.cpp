/*
 * Drives the refresh after local midnight and forwards system events to the view model. refresh_
 * is an AppClockAlarm over plain dates: nextRefreshDate plans one second after the next local day
 * start, and when that moment comes the alarm sends scheduledPrayerRefresh. Wakes and activations
 * are posted to a later turn before they reach the host. Each observer starts at most once, and
 * stop drops all of them together with the alarm.
 */
#include "PrayerLifecycleController.h"

#include "async/WithOwner.h"

#include <vector>

namespace zelmor {

PrayerLifecycleController::PrayerLifecycleController(Executor& executor, PrayerReminderHost& viewModel,
                                                     AppClock& clock, SystemEvents& systemEvents)
    : executor_(executor), viewModel_(viewModel), clock_(clock), systemEvents_(systemEvents),
      refresh_(
          executor, clock, [this] { return nextRefreshDate(); },
          [this](double) { viewModel_.send(PrayerReminderEvent::scheduledPrayerRefresh); })
{
}

void PrayerLifecycleController::startWakeObserver()
{
    // The guard keeps a single subscription across repeated calls.
    if (!wakeObserver_)
        wakeObserver_ = systemEvents_.onWake([this] { sendLater(PrayerReminderEvent::systemDidWake); });
}

void PrayerLifecycleController::startActivationObserver()
{
    if (!activationObserver_)
        activationObserver_ =
            systemEvents_.onActivation([this] { sendLater(PrayerReminderEvent::appDidBecomeActive); });
}

void PrayerLifecycleController::sendLater(PrayerReminderEvent event)
{
    // Posted to a later turn and guarded by a weak reference, so an event arriving after the
    // controller is gone reaches nothing.
    executor_.post([self = weak_from_this(), event] {
        withOwner(self, [event](PrayerLifecycleController& controller) { controller.viewModel_.send(event); });
    });
}

void PrayerLifecycleController::beginObservingRefreshInputs()
{
    if (refresh_.isObserving())
        return;
    const auto changed = [this] { refresh_.inputChanged(); };
    std::vector<Subscription> inputs;
    inputs.push_back(viewModel_.observeState(changed));
    inputs.push_back(viewModel_.observeSchedule(changed));
    inputs.push_back(viewModel_.observeTimeZone(changed));
    refresh_.beginObserving(std::move(inputs));
}

double PrayerLifecycleController::nextDayStart(double date, const TimeZone& timeZone)
{
    // Noon of the next calendar day, then the start of that day: adding a day to the start of
    // this one would land an hour late after a day that began at 01:00 (a skipped midnight).
    const auto calendar = Calendar::gregorian(timeZone);
    const auto today = calendar.components(date);
    // When the calendar cannot split the date, the result falls back to a flat day of 86 400 s.
    if (!today)
        return date + 86'400;
    // At 22:00 on the 10th this asks for 12:00 on the 11th, whose start of day is 00:00 on the
    // 11th. In a zone whose 11th begins at 01:00, it gives 01:00. A date the calendar cannot give
    // falls back to the flat day below.
    const auto noonTomorrow = calendar.date({today->year, today->month, today->day + 1, 12, 0, 0});
    const auto start = noonTomorrow ? calendar.startOfDay(*noonTomorrow) : std::nullopt;
    return start ? *start : date + 86'400;
}

std::optional<double> PrayerLifecycleController::nextRefreshDate() const
{
    // There is nothing to refresh while onboarding or before today's schedule exists; none makes
    // the alarm disarm.
    if (viewModel_.isOnboarding() || !viewModel_.todaySchedule())
        return std::nullopt;
    // One second past the day start, so the refresh lands at 00:00:01 of the next local day in the
    // schedule's zone.
    return nextDayStart(clock_.now(), viewModel_.scheduleTimeZone()) + 1;
}

void PrayerLifecycleController::scheduleNextDayRefresh()
{
    refresh_.rearm();
}

void PrayerLifecycleController::cancelScheduledRefresh()
{
    // Observing stays on, so the next write of an input plans the refresh again.
    refresh_.disarm();
}

void PrayerLifecycleController::stop()
{
    refresh_.stop();
    wakeObserver_.reset();
    activationObserver_.reset();
}

}  // namespace zelmor
