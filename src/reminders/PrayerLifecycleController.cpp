#include "PrayerLifecycleController.h"

#include "async/Sleep.h"

namespace zelmor {

PrayerLifecycleController::PrayerLifecycleController(Executor& executor, PrayerReminderHost& viewModel,
                                                     AppClock& clock, SystemEvents& systemEvents)
    : executor_(executor), viewModel_(viewModel), clock_(clock), systemEvents_(systemEvents),
      inputsChanged_(executor, [this] { replanRefresh(); })
{
}

void PrayerLifecycleController::startWakeObserver()
{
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
    executor_.post([self = weak_from_this(), event] {
        if (auto controller = self.lock())
            controller->viewModel_.send(event);
    });
}

void PrayerLifecycleController::beginObservingRefreshInputs()
{
    if (isObservingRefreshInputs_)
        return;
    isObservingRefreshInputs_ = true;
    auto changed = [this] { inputsChanged_.request(); };
    inputObservers_.push_back(viewModel_.observeState(changed));
    inputObservers_.push_back(viewModel_.observeSchedule(changed));
    inputObservers_.push_back(viewModel_.observeTimeZone(changed));
    inputObservers_.push_back(clock_.changeID.observe([changed](std::int64_t) { changed(); }));
}

void PrayerLifecycleController::replanRefresh()
{
    if (!isObservingRefreshInputs_)
        return;
    // Forgetting the date first replaces the task even for the same moment: a fresh delay.
    scheduledPrayerRefreshDate_.reset();
    scheduleNextDayRefresh();
}

double PrayerLifecycleController::nextDayStart(double date, const TimeZone& timeZone)
{
    // Noon of the next calendar day, then the start of that day: adding a day to the start of
    // this one would land an hour late after a day that began at 01:00 (a skipped midnight).
    const auto calendar = Calendar::gregorian(timeZone);
    const auto today = calendar.components(date);
    if (!today)
        return date + 86'400;
    const auto noonTomorrow = calendar.date({today->year, today->month, today->day + 1, 12, 0, 0});
    const auto start = noonTomorrow ? calendar.startOfDay(*noonTomorrow) : std::nullopt;
    return start ? *start : date + 86'400;
}

void PrayerLifecycleController::scheduleNextDayRefresh()
{
    if (viewModel_.isOnboarding() || !viewModel_.todaySchedule()) {
        cancelScheduledRefresh();
        return;
    }
    const double target = nextDayStart(clock_.now(), viewModel_.scheduleTimeZone()) + 1;
    if (scheduledPrayerRefreshDate_ == target)
        return;
    scheduledPrayerRefreshTask_.cancel();
    scheduledPrayerRefreshDate_ = target;
    scheduledPrayerRefreshTask_ = spawn(executor_, sleepThenRefresh(weak_from_this(), target));
}

Task<> PrayerLifecycleController::sleepThenRefresh(std::weak_ptr<PrayerLifecycleController> self, double target)
{
    std::optional<double> delay;
    if (auto controller = self.lock())
        delay = controller->clock_.realDelay(target);
    if (!delay)
        co_return;  // gone, or the clock is paused: its next change re-plans
    // A moment already passed when the task starts still refreshes: the day has changed.
    if (*delay > 0) {
        try {
            co_await sleepFor(*delay);
        } catch (const CancellationError&) {
        }
    }
    if (isCancelled())
        co_return;
    if (auto controller = self.lock()) {
        controller->scheduledPrayerRefreshDate_.reset();
        controller->viewModel_.send(PrayerReminderEvent::scheduledPrayerRefresh);
    }
}

void PrayerLifecycleController::cancelScheduledRefresh()
{
    scheduledPrayerRefreshTask_.cancel();
    scheduledPrayerRefreshTask_ = {};
    scheduledPrayerRefreshDate_.reset();
}

void PrayerLifecycleController::stop()
{
    isObservingRefreshInputs_ = false;
    inputObservers_.clear();
    cancelScheduledRefresh();
    wakeObserver_.reset();
    activationObserver_.reset();
}

}  // namespace zelmor
