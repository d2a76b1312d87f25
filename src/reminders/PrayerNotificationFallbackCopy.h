#pragma once

#include "core/Calendar.h"
#include "core/PrayerInfo.h"

#include <string>

namespace zelmor {

// The built-in title and body of a notification.
struct PrayerNotificationCopy {
    std::string title;
    std::string body;

    friend bool operator==(const PrayerNotificationCopy&, const PrayerNotificationCopy&) = default;
};

// "Fajr is here" / "It's time for Fajr."; a Friday Dhuhr is Jumu'ah.
PrayerNotificationCopy fallbackStartCopy(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone);

// "Fajr is in 15 minutes" (Maghrib: 25) with a verse, or Duha's reminder before Dhuhr; before
// Jumu'ah the body quotes the prayer's clock time.
PrayerNotificationCopy fallbackBefore15Copy(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone,
                                            bool use24HourClock);

// "13:05", or "1:05 PM" with the day-period symbol of the user's locale.
std::string notificationTimeText(double prayerTime, const TimeZone& timeZone, bool use24HourClock);

}  // namespace zelmor
