#include "notch/PrayerTimelineReader.h"

namespace zelmor {

namespace {

// How much earlier than its entry a timer may fire before the entry is not shown: far more than
// the rounding of a delay, far less than anything a reader of the countdown would see.
constexpr double earlyTolerance = 0.5;

}  // namespace

PrayerTimelineReader::PrayerTimelineReader(NotchViewModel& model, Executor& executor, const WallClock& wallClock,
                                           Content content)
    : model_(model), executor_(executor), wallClock_(wallClock), content_(std::move(content))
{
    const auto changed = [this](const auto&) { inputChanged(); };
    subscriptions_.push_back(model_.schedule.observe(changed));
    subscriptions_.push_back(model_.nextSchedule.observe(changed));
    subscriptions_.push_back(model_.timeZone.observe(changed));
    subscriptions_.push_back(model_.stickyReminderPrayer.observe(changed));
    subscriptions_.push_back(model_.stickyReminderTargetDate.observe(changed));
    // Every change of the clock (a jump, a rate, a reset) raises its change counter.
    subscriptions_.push_back(model_.clock().changeID.observe(changed));
    rebuild();
}

void PrayerTimelineReader::inputChanged()
{
    if (rebuildTimer_.isArmed())
        return;
    rebuildTimer_ = executor_.postAfter(0, [this] {
        rebuildTimer_ = {};
        rebuild();
    });
}

void PrayerTimelineReader::rebuild()
{
    schedule_ = PrayerTimelineSchedule{
        .schedule = model_.schedule.get(),
        .nextSchedule = model_.nextSchedule.get(),
        .timeZone = model_.timeZone.get(),
        .isVirtual = model_.clock().isOffset(),
        .isStickyReminder = model_.hasActiveStickyReminder(),
    };
    startAt(wallClock_.now());
}

void PrayerTimelineReader::startAt(double date)
{
    entries_.emplace(schedule_.entries(date));
    show(entries_->next());
    pendingEntry_ = entries_->next();
    followingEntry_ = entries_->next();
    arm();
}

void PrayerTimelineReader::entryDue()
{
    const double now = wallClock_.now();
    // Before the entry the clock was set back; past the one after it, set forward or asleep.
    if (now < pendingEntry_ - earlyTolerance || followingEntry_ <= now) {
        startAt(now);
        return;
    }
    show(pendingEntry_);
    pendingEntry_ = followingEntry_;
    followingEntry_ = entries_->next();
    arm();
}

// While the clock is shifted the snapshot describes virtual time; otherwise the entry's own date,
// so that a timer a little late still shows the minute it was meant for.
void PrayerTimelineReader::show(double entryDate)
{
    AppClock& clock = model_.clock();
    const double now = clock.isOffset() ? clock.now() : entryDate;
    content_(PrayerTimelineValues(model_.schedule.get(), model_.nextSchedule.get(), now));
}

void PrayerTimelineReader::arm()
{
    entryTimer_ = executor_.postAfter(pendingEntry_ - wallClock_.now(), [this] { entryDue(); });
}

}  // namespace zelmor
