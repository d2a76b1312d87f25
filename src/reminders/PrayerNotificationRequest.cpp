#include "reminders/PrayerNotificationRequest.h"

#include <cstdio>

namespace zelmor {

std::string_view rawValue(PrayerNotificationRequestKind kind)
{
    switch (kind) {
    case PrayerNotificationRequestKind::start: return "start";
    case PrayerNotificationRequestKind::before15: return "before15";
    }
    return {};
}

std::string prayerNotificationIdentifier(const Calendar& calendar, const PrayerInfo& prayer,
                                         PrayerNotificationRequestKind kind)
{
    const std::optional<DateComponents> date = calendar.components(prayer.time);
    char day[48];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date ? date->year : 0, date ? date->month : 0,
                  date ? date->day : 0);
    std::string identifier(prayerNotificationIdentifierPrefix);
    identifier += '.';
    identifier += day;
    identifier += '.';
    identifier += rawValue(prayer.id);
    identifier += '.';
    identifier += rawValue(kind);
    return identifier;
}

}  // namespace zelmor
