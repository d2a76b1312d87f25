#pragma once

#include "async/Task.h"
#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"
#include "core/PrayerNotificationPreferences.h"

#include <vector>

namespace zelmor {

// How the view model reaches the system notifications. Main thread only.
class PrayerNotificationScheduling {
public:
    virtual ~PrayerNotificationScheduling() = default;

    // Replaces this application's pending notifications with the plan for these days (today's,
    // then tomorrow's) in `timeZone`. Starts the work and returns at once.
    virtual void reschedule(const std::vector<DailyPrayerSchedule>& schedules, const TimeZone& timeZone,
                            const PrayerNotificationPreferences& preferences, bool use24HourClock,
                            double now) = 0;
    // Asks for permission to notify; true when granted. Never throws.
    virtual Task<bool> requestAuthorization() = 0;
};

// Schedules nothing and is never granted permission.
class NoopPrayerNotificationScheduler final : public PrayerNotificationScheduling {
public:
    void reschedule(const std::vector<DailyPrayerSchedule>&, const TimeZone&,
                    const PrayerNotificationPreferences&, bool, double) override {}
    Task<bool> requestAuthorization() override { co_return false; }
};

}  // namespace zelmor
