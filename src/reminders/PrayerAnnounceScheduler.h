#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "core/AppClock.h"
#include "core/PrayerInfo.h"
#include "platform/desktop/SystemEvents.h"
#include "reminders/AppClockAlarm.h"
#include "reminders/PrayerAnnouncementFlavor.h"
#include "reminders/PrayerReminderHost.h"

#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// Keeps one sleeping task armed for the next moment to announce on the application clock: the
// reminder 15 minutes before a prayer (25 before Maghrib), the sticky reminder 300 s before it
// unless that is switched off, and the prayer time itself (Sunrise never). When the moment comes
// it calls onAnnounce and arms the next. Re-arms on every write of the schedules, their zone or
// the clock, and after a wake. Main thread only; held in a shared_ptr, which its tasks hold weakly.
// The host and the clock must outlive it.
class PrayerAnnounceScheduler : public std::enable_shared_from_this<PrayerAnnounceScheduler> {
public:
    struct Target {
        double date = 0;  // on the application clock
        PrayerInfo::Kind kind = PrayerInfo::Kind::fajr;
        PrayerAnnouncementFlavor flavor = PrayerAnnouncementFlavor::prayerStart();
        friend bool operator==(const Target&, const Target&) = default;
    };

    PrayerAnnounceScheduler(Executor& executor, PrayerReminderHost& viewModel, AppClock& clock,
                            SystemEvents& systemEvents);
    PrayerAnnounceScheduler(const PrayerAnnounceScheduler&) = delete;
    PrayerAnnounceScheduler& operator=(const PrayerAnnounceScheduler&) = delete;

    std::function<void(PrayerInfo::Kind, PrayerAnnouncementFlavor)> onAnnounce;

    // Listens for wakes, once.
    void start();
    // From now on, changes of the inputs re-arm.
    void beginObserving();
    void rearm();
    // The earliest moment strictly after `now`; among equal moments the first in prayer order,
    // then reminder, sticky reminder, prayer start.
    std::optional<Target> nextTarget(double now) const;
    // Stops observing and disarms.
    void stop();

    const std::optional<Target>& armedTarget() const { return alarm_.armed(); }

private:
    void announce(const Target& target);

    Executor& executor_;
    PrayerReminderHost& viewModel_;
    AppClock& clock_;
    SystemEvents& systemEvents_;
    std::optional<Subscription> wakeObserver_;
    AppClockAlarm<Target> alarm_;
};

}  // namespace zelmor
