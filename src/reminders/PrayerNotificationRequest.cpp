/*
 * Builds the strings that name a planned notification: the request kind's raw value, the prayer's
 * calendar day, and the dotted identifier that joins prefix, day, prayer kind and request kind.
 */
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
    const DateComponents date =
        calendar.components(prayerTime).value_or(DateComponents{.year = 0, .month = 0, .day = 0});
    char day[48];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", date.year, date.month, date.day);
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
