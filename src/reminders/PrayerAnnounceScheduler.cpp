#include "PrayerAnnounceScheduler.h"

#include "async/Sleep.h"

#include "settings/SettingsStore.h"

namespace zelmor {

namespace {

constexpr double stickyLead = 300;

int reminderMinutes(PrayerInfo::Kind kind)
{
    return kind == PrayerInfo::Kind::maghrib ? 25 : 15;
}

}  // namespace

PrayerAnnounceScheduler::PrayerAnnounceScheduler(Executor& executor, PrayerReminderHost& viewModel, AppClock& clock,
                                                 SystemEvents& systemEvents)
    : executor_(executor), viewModel_(viewModel), clock_(clock), systemEvents_(systemEvents),
      inputsChanged_(executor, [this] {
          if (isObserving_)
              rearmAfresh();
      })
{
}

void PrayerAnnounceScheduler::start()
{
    if (wakeObserver_)
        return;
    wakeObserver_ = systemEvents_.onWake([this] {
        executor_.post([self = weak_from_this()] {
            if (auto scheduler = self.lock())
                scheduler->rearmAfresh();
        });
    });
}

void PrayerAnnounceScheduler::beginObserving()
{
    if (isObserving_)
        return;
    isObserving_ = true;
    auto changed = [this] { inputsChanged_.request(); };
    inputObservers_.push_back(viewModel_.observeSchedule(changed));
    inputObservers_.push_back(viewModel_.observeNextSchedule(changed));
    inputObservers_.push_back(viewModel_.observeTimeZone(changed));
    inputObservers_.push_back(clock_.changeID.observe([changed](std::int64_t) { changed(); }));
}

void PrayerAnnounceScheduler::rearmAfresh()
{
    // Forgetting the target first replaces the task even for the same moment: a fresh delay.
    armedTarget_.reset();
    rearm();
}

std::optional<PrayerAnnounceScheduler::Target> PrayerAnnounceScheduler::nextTarget(double now) const
{
    const bool sticky = viewModel_.settingsStore().boolValue(SettingsKey::stickyReminderEnabled, true);
    std::optional<Target> best;
    auto consider = [&](double date, PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) {
        if (date > now && (!best || date < best->date))
            best = Target{date, kind, flavor};
    };
    for (const auto* schedule : {&viewModel_.todaySchedule(), &viewModel_.tomorrowSchedule()}) {
        if (!*schedule)
            continue;
        for (const auto& prayer : (*schedule)->prayers) {
            if (prayer.id == PrayerInfo::Kind::sunrise)
                continue;
            const auto reminder = PrayerAnnouncementFlavor::reminder(reminderMinutes(prayer.id));
            consider(prayer.time - reminder.leadSeconds(), prayer.id, reminder);
            if (sticky)
                consider(prayer.time - stickyLead, prayer.id, PrayerAnnouncementFlavor::stickyReminder());
            consider(prayer.time, prayer.id, PrayerAnnouncementFlavor::prayerStart());
        }
    }
    return best;
}

void PrayerAnnounceScheduler::rearm()
{
    const auto target = nextTarget(clock_.now());
    if (!target) {
        armedTask_.cancel();
        armedTask_ = {};
        armedTarget_.reset();
        return;
    }
    if (target == armedTarget_)
        return;
    armedTask_.cancel();
    armedTarget_ = target;
    armedTask_ = spawn(executor_, sleepThenFire(weak_from_this(), *target));
}

Task<> PrayerAnnounceScheduler::sleepThenFire(std::weak_ptr<PrayerAnnounceScheduler> self, Target target)
{
    std::optional<double> delay;
    if (auto scheduler = self.lock())
        delay = scheduler->clock_.realDelay(target.date);
    if (!delay)
        co_return;  // gone, or the clock is paused: its next change re-arms
    if (*delay > 0) {
        try {
            co_await sleepFor(*delay);
        } catch (const CancellationError&) {
        }
    }
    if (isCancelled())
        co_return;
    if (auto scheduler = self.lock())
        scheduler->fire(target);
}

void PrayerAnnounceScheduler::fire(const Target& target)
{
    armedTask_ = {};  // the task that fires ends by itself
    armedTarget_.reset();
    if (onAnnounce)
        onAnnounce(target.kind, target.flavor);
    rearm();
}

void PrayerAnnounceScheduler::stop()
{
    isObserving_ = false;
    inputObservers_.clear();
    armedTask_.cancel();
    armedTask_ = {};
    armedTarget_.reset();
    wakeObserver_.reset();
}

}  // namespace zelmor
