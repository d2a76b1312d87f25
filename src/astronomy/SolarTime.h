#pragma once

#include "astronomy/Coordinates.h"
#include "astronomy/SolarCoordinates.h"
#include "astronomy/UTCCalendar.h"

#include <optional>

namespace PrayerAstronomy {

// The altitude of the sun's upper limb at sunrise and sunset, refraction included: −50′.
inline constexpr double sunriseAltitude = -50.0 / 60.0;

// One day's solar events for an observer. Every time of day is in hours of the UTC day of `date`, kept as
// date components (hours below 0 or of 24 and more carry into the neighbouring day when turned into an instant).
struct SolarTime {
    DateComponents date;         // year, month, day as given, hour and minute 0
    Coordinates observer;
    SolarCoordinates solar;
    DateComponents transit;
    DateComponents sunrise;
    DateComponents sunset;
    SolarCoordinates prevSolar;
    SolarCoordinates nextSolar;
    double approxTransit = 0;    // fraction of the day in [0, 1)
    HourAngleTrig trig;          // of observer.latitude and solar.declination, kept for the hour angles

    // The day of `date` (only its year, month and day count) for `observer`; nothing when the transit, the
    // sunrise or the sunset cannot be formed (the sun does not rise or set that day).
    static std::optional<SolarTime> make(const DateComponents& date, const Coordinates& observer);
    // The same with the sun's coordinates already known: `days` must be `solarDays(julianDay(date at 00:00))`.
    static std::optional<SolarTime> make(const DateComponents& date, const Coordinates& observer,
                                         const SolarDays& days);

    // The moment the sun's altitude equals `angle` degrees (negative below the horizon) before or after the
    // transit; nothing when it never does.
    std::optional<DateComponents> hourAngle(double angle, bool afterTransit) const;
    // Asr for a shadow factor (1 or 2): the moment after the transit when an object's shadow is its noon
    // shadow plus `shadowLength` times its height.
    std::optional<DateComponents> afternoon(double shadowLength) const;
};

}  // namespace PrayerAstronomy
