#pragma once

#include "core/Calendar.h"
#include "core/PrayerInfo.h"

#include <string>
#include <string_view>

namespace zelmor {

// The two notifications of a prayer: at its time, and ahead of it by its lead (15 minutes,
// 25 for Maghrib, which still counts as "before15").
enum class PrayerNotificationRequestKind { start, before15 };

// "start" or "before15".
std::string_view rawValue(PrayerNotificationRequestKind kind);

// One planned system notification.
struct PrayerNotificationRequest {
    std::string identifier;
    double triggerDate = 0;  // seconds since the Unix epoch
    std::string title;
    std::string body;

    friend bool operator==(const PrayerNotificationRequest&, const PrayerNotificationRequest&) = default;
};

// Begins every identifier of this application's notifications.
inline constexpr std::string_view prayerNotificationIdentifierPrefix = "com.zelmor.prayer";

// The prayer's own date in `calendar` as "%04d-%02d-%02d" ("2025-03-07"); an early request fired
// the evening before keeps it. A field the calendar cannot give reads 0.
std::string prayerNotificationDay(const Calendar& calendar, double prayerTime);

// "com.zelmor.prayer.2025-03-07.maghrib.before15".
std::string prayerNotificationIdentifier(std::string_view day, PrayerInfo::Kind kind,
                                         PrayerNotificationRequestKind requestKind);

}  // namespace zelmor
