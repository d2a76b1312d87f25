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

std::string prayerNotificationDay(const Calendar& calendar, double prayerTime)
{
    const std::optional<DateComponents> date = calendar.components(prayerTime);
    char day[48];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date ? date->year : 0, date ? date->month : 0,
                  date ? date->day : 0);
    return day;
}

std::string prayerNotificationIdentifier(std::string_view day, PrayerInfo::Kind kind,
                                         PrayerNotificationRequestKind requestKind)
{
    std::string identifier(prayerNotificationIdentifierPrefix);
    identifier += '.';
    identifier += day;
    identifier += '.';
    identifier += rawValue(kind);
    identifier += '.';
    identifier += rawValue(requestKind);
    return identifier;
}

}  // namespace zelmor
