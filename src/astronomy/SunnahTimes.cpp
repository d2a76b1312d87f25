/*
 * Finds the middle and last third of the night between a day's Maghrib and the next day's Fajr.
 * `make` steps one UTC calendar day forward, recomputes prayer times with the same coordinates and
 * parameters, and hands both instants to `ofNight`; any failing step gives nothing.
 */
#include "astronomy/SunnahTimes.h"

namespace PrayerAstronomy {

std::optional<SunnahTimes> SunnahTimes::make(const PrayerTimes& today)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    const auto day = calendar.date(today.date());
    if (!day) return std::nullopt;
    const auto tomorrow = calendar.addingDays(1, *day);
    if (!tomorrow) return std::nullopt;
    const auto fields = calendar.components(*tomorrow);
    if (!fields) return std::nullopt;
    const auto tomorrowDate = DateComponents::civil(*fields->year, *fields->month, *fields->day);
    const auto next = PrayerTimes::make(today.coordinates(), tomorrowDate, today.calculationParameters());
    if (!next) return std::nullopt;
    return ofNight(today.maghrib(), next->fajr());
}

SunnahTimes SunnahTimes::ofNight(Instant maghrib, Instant nextFajr)
{
    // E.g. Maghrib 18:00 and Fajr 05:00 give 11 hours, so the middle is 23:30 and the last third
    // starts at 01:20.
    const double night = nextFajr - maghrib;
    return SunnahTimes{roundedMinute(maghrib + night * (1.0 / 2.0), Rounding::nearest),
                       roundedMinute(maghrib + night * (2.0 / 3.0), Rounding::nearest)};
}

}  // namespace PrayerAstronomy
