/*
 * Builds the announce alarm from the host's schedules. nextTarget scans today's and tomorrow's
 * prayers for the earliest reminder, sticky reminder or start after now. The alarm sleeps until
 * that moment, and announce reports it through onAnnounce and plans the next one. start adds a
 * wake listener that re-arms with a fresh delay, beginObserving routes schedule and zone writes to
 * the alarm, and stop undoes both.
 */
#include "PrayerAnnounceScheduler.h"

#include "async/WithOwner.h"
#include "settings/SettingsStore.h"

#include <vector>

namespace zelmor {

namespace {

// Seconds before the prayer time for the sticky reminder, the same lead
// PrayerAnnouncementFlavor::stickyReminder reports.
constexpr double stickyLead = 300;

int reminderMinutes(PrayerInfo::Kind kind)
{
    // Maghrib's reminder comes 25 minutes ahead and every other prayer's 15, which nextTarget
    // turns into 1500 s or 900 s before the prayer time.
    return kind == PrayerInfo::Kind::maghrib ? 25 : 15;
}

}  // namespace

PrayerAnnounceScheduler::PrayerAnnounceScheduler(Executor& executor, PrayerReminderHost& viewModel, AppClock& clock,
                                                 SystemEvents& systemEvents)
    : executor_(executor), viewModel_(viewModel), clock_(clock), systemEvents_(systemEvents),
      alarm_(
          executor, clock, [this] { return nextTarget(clock_.now()); },
          [this](const Target& target) { announce(target); })
{
}

void PrayerAnnounceScheduler::start()
{
    if (wakeObserver_)
        return;
    wakeObserver_ = systemEvents_.onWake([this] {
        // The wake callback posts instead of re-arming at once and holds the scheduler weakly, so
        // a scheduler destroyed before the posted turn runs is skipped.
        executor_.post([self = weak_from_this()] {
            withOwner(self, [](PrayerAnnounceScheduler& scheduler) { scheduler.alarm_.rearmAfresh(); });
        });
    });
}

void PrayerAnnounceScheduler::beginObserving()
{
    if (alarm_.isObserving())
        return;
    const auto changed = [this] { alarm_.inputChanged(); };
    std::vector<Subscription> inputs;
    inputs.push_back(viewModel_.observeSchedule(changed));
    inputs.push_back(viewModel_.observeNextSchedule(changed));
    inputs.push_back(viewModel_.observeTimeZone(changed));
    alarm_.beginObserving(std::move(inputs));
}

void PrayerAnnounceScheduler::rearm()
{
    alarm_.rearm();
}

std::optional<PrayerAnnounceScheduler::Target> PrayerAnnounceScheduler::nextTarget(double now) const
{
    // Read on every plan, so switching the sticky reminder off takes effect at the next re-arm; it
    // defaults to on.
    const bool sticky = viewModel_.settingsStore().boolValue(SettingsKey::stickyReminderEnabled, true);
    std::optional<Target> best;
    auto consider = [&](double date, PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) {
        // Strictly after now, so a moment equal to now is never chosen. The strict < keeps the
        // first candidate among equal dates, which gives the tie-break of prayer order, then
        // reminder, sticky reminder, start.
        if (date > now && (!best || date < best->date))
            best = Target{date, kind, flavor};
    };
    for (const auto* schedule : {&viewModel_.todaySchedule(), &viewModel_.tomorrowSchedule()}) {
        if (!*schedule)
            continue;
        for (const auto& prayer : (*schedule)->prayers) {
            // Sunrise gets no announcement of any flavor.
            if (prayer.id == PrayerInfo::Kind::sunrise)
                continue;
            const auto reminder = PrayerAnnouncementFlavor::reminder(reminderMinutes(prayer.id));
            // For a Maghrib at 18:00 this gives 17:35; the sticky reminder lands at 17:55 and the
            // start at 18:00.
            consider(prayer.time - reminder.leadSeconds(), prayer.id, reminder);
            if (sticky)
                consider(prayer.time - stickyLead, prayer.id, PrayerAnnouncementFlavor::stickyReminder());
            consider(prayer.time, prayer.id, PrayerAnnouncementFlavor::prayerStart());
        }
    }
    return best;
}

void PrayerAnnounceScheduler::announce(const Target& target)
{
    if (onAnnounce)
        onAnnounce(target.kind, target.flavor);
    // The alarm cleared the fired moment before calling fire, so this spawns a task for whatever
    // nextTarget now plans.
    alarm_.rearm();
}

void PrayerAnnounceScheduler::stop()
{
    alarm_.stop();
    // Clearing the subscription lets a later start listen for wakes again.
    wakeObserver_.reset();
}

}  // namespace zelmor
