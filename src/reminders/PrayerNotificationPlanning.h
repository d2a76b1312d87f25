#pragma once

#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"
#include "core/PrayerNotificationCopyPayload.h"
#include "core/PrayerNotificationPreferences.h"
#include "reminders/PrayerNotificationRequest.h"

#include <optional>
#include <span>
#include <vector>

namespace zelmor {

// The notifications to keep pending for the given days (today's schedule, then tomorrow's): for
// every switched-on prayer but Sunrise, an early and an at-time request whose trigger is strictly
// later than `now`, with the built-in title and the server's body where the copy picks one. Sorted
// by trigger; equal triggers keep their building order.
std::vector<PrayerNotificationRequest> buildNotificationRequests(
    std::span<const DailyPrayerSchedule> schedules, const TimeZone& timeZone,
    const PrayerNotificationPreferences& preferences, bool use24HourClock,
    const std::optional<PrayerNotificationCopyPayload>& copy, double now);

}  // namespace zelmor
