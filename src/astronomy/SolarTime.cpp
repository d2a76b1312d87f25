#include "astronomy/SolarTime.h"

#include <cmath>

namespace PrayerAstronomy {

namespace {

DateComponents startOfDay(DateComponents date)
{
    date.hour = 0;
    date.minute = 0;
    return date;
}

}  // namespace

SolarDays solarDays(double jd)
{
    return SolarDays{solarCoordinates(jd - 1), solarCoordinates(jd), solarCoordinates(jd + 1)};
}

std::optional<SolarTime> SolarTime::make(const DateComponents& date, const Coordinates& observer)
{
    return make(date, observer, solarDays(julianDay(startOfDay(date))));
}

std::optional<SolarTime> SolarTime::make(const DateComponents& date, const Coordinates& observer,
                                         const SolarDays& days)
{
    const DateComponents day = startOfDay(date);
    const SolarCoordinates& solar = days.day;
    const double latitude = observer.latitude;
    const double longitude = observer.longitude;
    const double theta = solar.apparentSiderealTime.degrees;
    const double alpha = solar.rightAscension.degrees;

    const double m0 = approximateTransit(longitude, theta, alpha);
    const double transitHours =
        correctedTransit(m0, longitude, theta, alpha, days.previous.rightAscension.degrees,
                         days.next.rightAscension.degrees);
    const HourAngleTrig trig = HourAngleTrig::make(latitude, solar.declination.degrees);
    const double H0 = approximateHourAngle(sunriseAltitude, trig);
    auto eventHours = [&](bool afterTransit) {
        return correctedHourAngleFrom(m0, sunriseAltitude, H0, trig, longitude, afterTransit, theta, alpha,
                                      days.previous.rightAscension.degrees, days.next.rightAscension.degrees,
                                      solar.declination.degrees, days.previous.declination.degrees,
                                      days.next.declination.degrees);
    };

    const auto transit = timeComponents(transitHours, day);
    if (!transit) return std::nullopt;
    const auto sunrise = timeComponents(eventHours(false), day);
    if (!sunrise) return std::nullopt;
    const auto sunset = timeComponents(eventHours(true), day);
    if (!sunset) return std::nullopt;

    return SolarTime{day, observer, solar, *transit, *sunrise, *sunset, days.previous, days.next, m0, trig};
}

std::optional<DateComponents> SolarTime::hourAngle(double angle, bool afterTransit) const
{
    const double hours = correctedHourAngle(
        approxTransit, angle, trig, observer.longitude, afterTransit, solar.apparentSiderealTime.degrees,
        solar.rightAscension.degrees, prevSolar.rightAscension.degrees, nextSolar.rightAscension.degrees,
        solar.declination.degrees, prevSolar.declination.degrees, nextSolar.declination.degrees);
    return timeComponents(hours, date);
}

std::optional<DateComponents> SolarTime::afternoon(double shadowLength) const
{
    const double tangent = std::abs(observer.latitude - solar.declination.degrees);
    const double inverse = shadowLength + std::tan(radians(tangent));
    const double angle = degrees(std::atan(1.0 / inverse));
    return hourAngle(angle, true);
}

}  // namespace PrayerAstronomy
