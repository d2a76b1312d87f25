#pragma once

#include "async/Observed.h"
#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"

#include <functional>
#include <optional>

namespace zelmor {

class SettingsStore;

// The three events the lifecycle controller sends.
enum class PrayerReminderEvent { systemDidWake, appDidBecomeActive, scheduledPrayerRefresh };

// What the announce scheduler and the lifecycle controller need of the notch view model, which
// implements it. Main thread only. An observer is called on a later turn after every write of its
// field (also of an equal value), at most once per turn, for as long as its subscription lives.
class PrayerReminderHost {
public:
    virtual ~PrayerReminderHost() = default;

    // Today's schedule and tomorrow's; absent until a refresh computed them.
    virtual const std::optional<DailyPrayerSchedule>& todaySchedule() const = 0;
    virtual const std::optional<DailyPrayerSchedule>& tomorrowSchedule() const = 0;
    // The location's zone (the system's until the location's is known).
    virtual const TimeZone& scheduleTimeZone() const = 0;
    // Whether the first-run flow fills the panel.
    virtual bool isOnboarding() const = 0;
    virtual SettingsStore& settingsStore() const = 0;

    [[nodiscard]] virtual Subscription observeSchedule(std::function<void()> onChange) = 0;
    [[nodiscard]] virtual Subscription observeNextSchedule(std::function<void()> onChange) = 0;
    [[nodiscard]] virtual Subscription observeTimeZone(std::function<void()> onChange) = 0;
    [[nodiscard]] virtual Subscription observeState(std::function<void()> onChange) = 0;

    virtual void send(PrayerReminderEvent event) = 0;
};

}  // namespace zelmor
