// Announcements and the sticky reminder: the due check, the two timers, the sticky rules and the
// observation of the clock.

#include "async/WithOwner.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchViewModelEffect.h"

#include <cmath>

namespace zelmor {

namespace {

// An announce request counts only this close to its moment.
constexpr double dueTolerance = 120;
// Real seconds an announcement stays.
constexpr double announcementLength = 5;
// The sticky reminder shows in the last 300 s before a prayer; a candidate is picked one second
// earlier than that.
constexpr double stickyWindow = 300;
constexpr double stickyStartMargin = 301;

bool isOutsideStickyWindow(double now, double target)
{
    return now < target - stickyWindow || now >= target;
}

// The prayer before `kind` in the day's cycle, Sunrise skipped: the one "I prayed" names.
PrayerInfo::Kind accountabilityPrayer(PrayerInfo::Kind kind)
{
    using Kind = PrayerInfo::Kind;
    switch (kind) {
    case Kind::fajr: return Kind::isha;
    case Kind::sunrise: return Kind::fajr;
    case Kind::dhuhr: return Kind::fajr;
    case Kind::asr: return Kind::dhuhr;
    case Kind::maghrib: return Kind::asr;
    case Kind::isha: return Kind::maghrib;
    }
    return Kind::fajr;
}

}  // namespace

bool NotchViewModel::isAnnouncementDue(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor) const
{
    const double now = clock_.now();
    for (const auto* day : {&schedule.get(), &nextSchedule.get()}) {
        if (!*day)
            continue;
        for (const PrayerInfo& prayer : (*day)->prayers) {
            if (prayer.id == kind && std::abs(now - (prayer.time - flavor.leadSeconds())) <= dueTolerance)
                return true;
        }
    }
    return false;
}

std::optional<PrayerInfo> NotchViewModel::stickyReminderCandidate(double now) const
{
    for (const auto* day : {&schedule.get(), &nextSchedule.get()}) {
        if (!*day)
            continue;
        for (const PrayerInfo& prayer : (*day)->prayers) {
            if (prayer.id != PrayerInfo::Kind::sunrise && prayer.time - stickyStartMargin <= now && now < prayer.time)
                return prayer;
        }
    }
    return std::nullopt;
}

bool NotchViewModel::isStickyReminderEnabled() const
{
    return settings_.boolValue(SettingsKey::stickyReminderEnabled, true);
}

bool NotchViewModel::evaluateStickyReminderNow()
{
    Commands commands;
    const bool started = evaluateStickyReminder(isStickyReminderEnabled(), commands);
    perform(commands);
    return started;
}

bool NotchViewModel::evaluateStickyReminder(bool enabled, Commands& commands)
{
    const double now = clock_.now();
    if (const auto dismissed = dismissedStickyWindow.get(); dismissed && isOutsideStickyWindow(now, *dismissed))
        dismissedStickyWindow.set(std::nullopt);
    if (const auto target = stickyReminderTargetDate.get(); target && isOutsideStickyWindow(now, *target)) {
        clearStickyReminder(commands);
        if (state.get() == NotchState::stickyReminder)
            state.set(NotchState::idle);
    }
    if (!enabled || !isNotchPresentation_.get() || state.get() == NotchState::onboarding || hasActiveStickyReminder())
        return false;
    const auto candidate = stickyReminderCandidate(now);
    if (!candidate || dismissedStickyWindow.get() == candidate->time)
        return false;
    stickyReminderPrayer.set(candidate->id);
    stickyReminderTargetDate.set(candidate->time);
    stickyReminderAccountabilityPrayer.set(accountabilityPrayer(candidate->id));
    commands.push_back({command::CaptureAnalytics{analytics::StickyReminderShown{candidate->id}}});
    if (state.get() == NotchState::idle)
        state.set(NotchState::stickyReminder);
    return true;
}

// The virtual target becomes a real delay once, here; every clock change arms the timer anew.
// A paused clock leaves the reminder without a timer.
void NotchViewModel::scheduleStickyReminderTask()
{
    stickyReminderTimer_.cancel();
    const auto target = stickyReminderTargetDate.get();
    if (!target)
        return;
    const auto delay = clock_.realDelay(*target);
    if (!delay)
        return;
    stickyReminderTimer_ = executor_.postAfter(*delay, [weakSelf = weak_from_this()] {
        withOwner(weakSelf, [](NotchViewModel& self) { self.send(StickyReminderTimedOut{}); });
    });
}

// Real time, whatever the virtual clock does.
void NotchViewModel::startAnnounceTimer()
{
    announceTimer_ = executor_.postAfter(announcementLength, [weakSelf = weak_from_this()] {
        withOwner(weakSelf, [](NotchViewModel& self) { self.send(PrayerAnnounceTimedOut{}); });
    });
}

void NotchViewModel::startObservingClock()
{
    if (isObservingClock_)
        return;
    isObservingClock_ = true;
    clockObservation_ = clock_.changeID.observe([weakSelf = weak_from_this()](std::int64_t) {
        withOwner(weakSelf, &NotchViewModel::clockChanged);
    });
}

// The schedules follow the new time later, in their own refresh; the sticky reminder is judged at
// once against the schedules at hand, and its timer gets a fresh real delay.
void NotchViewModel::clockChanged()
{
    if (!isObservingClock_)
        return;
    send(RefreshPrayerTimes{});
    evaluateStickyReminderNow();
    scheduleStickyReminderTask();
}

}  // namespace zelmor
