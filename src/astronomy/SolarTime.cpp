/*
 * Builds one day's solar events for an observer. The first `make` computes the sun's coordinates
 * for the days around the date's 00:00 UT and passes them to the second. The second derives the
 * approximate transit, the latitude and declination trigonometry, and the sunrise hour angle, then
 * forms transit, sunrise and sunset; if any of them fails, it returns nothing. `hourAngle` and
 * `afternoon` reuse those stored values for further altitudes.
 */
#include "astronomy/SolarTime.h"

#include <cmath>

namespace PrayerAstronomy {

namespace {

// Clears hour and minute so the Julian day falls at 00:00 UT. The second is left as is:
// `julianDay` ignores it and `timeComponents` overwrites it.
DateComponents startOfDay(DateComponents date)
{
    date.hour = 0;
    date.minute = 0;
    return date;
}

}  // namespace

std::optional<SolarTime> SolarTime::make(const DateComponents& date, const Coordinates& observer)
{
    return make(date, observer, solarDays(julianDay(startOfDay(date))));
}

std::optional<SolarTime> SolarTime::make(const DateComponents& date, const Coordinates& observer,
                                         const SolarDays& days)
{
    const DateComponents day = startOfDay(date);
    const double longitude = observer.longitude;
    const double m0 = approximateTransit(longitude, days.day.apparentSiderealTime.degrees,
                                         days.day.rightAscension.degrees);
    const HourAngleTrig trig = HourAngleTrig::make(observer.latitude, days.day.declination.degrees);
    // Computed once because sunrise and sunset share the same altitude. When it is NaN, both
    // events give NaN hours and `timeComponents` returns nothing.
    const double H0 = approximateHourAngle(sunriseAltitude, trig);
    auto eventHours = [&](bool afterTransit) {
        return correctedHourAngleFrom(m0, sunriseAltitude, H0, trig, longitude, afterTransit, days);
    };

    const auto transit = timeComponents(correctedTransit(m0, longitude, days), day);
    // `timeComponents` yields nothing for NaN or other non-normal hours, so polar days and nights
    // end here.
    if (!transit) return std::nullopt;
    const auto sunrise = timeComponents(eventHours(false), day);
    if (!sunrise) return std::nullopt;
    const auto sunset = timeComponents(eventHours(true), day);
    if (!sunset) return std::nullopt;

    return SolarTime{day, observer, days.day, *transit, *sunrise, *sunset, days.previous, days.next, m0, trig};
}

std::optional<DateComponents> SolarTime::hourAngle(double angle, bool afterTransit) const
{
    // Rebuilds the three-day set from the separately stored fields that `make` kept.
    const SolarDays days{prevSolar, solar, nextSolar};
    return timeComponents(correctedHourAngle(approxTransit, angle, trig, observer.longitude, afterTransit, days), date);
}

std::optional<DateComponents> SolarTime::afternoon(double shadowLength) const
{
    // The angle is arccot(shadowLength + tan|φ − δ|); e.g. with φ − δ = 45° and a factor of 1, tan
    // gives 1, inverse is 2, and atan(0.5) ≈ 26.57° after the transit.
    const double tangent = std::abs(observer.latitude - solar.declination.degrees);
    const double inverse = shadowLength + std::tan(radians(tangent));
    const double angle = degrees(std::atan(1.0 / inverse));
    return hourAngle(angle, true);
}

}  // namespace PrayerAstronomy
