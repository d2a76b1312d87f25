#pragma once

#include "astronomy/UTCCalendar.h"

namespace PrayerAstronomy {

// An angle in degrees.
struct Angle {
    double degrees = 0;

    constexpr Angle() = default;
    // Implicit, so that 18 and 18.5 both read as angles.
    constexpr Angle(double degreesValue) : degrees(degreesValue) {}

    // degrees × π / 180
    double radians() const;

    friend bool operator==(const Angle&, const Angle&) = default;
};

// The sun's position for one Julian day.
struct SolarCoordinates {
    Angle declination;           // δ
    Angle rightAscension;        // α, in [0, 360)
    Angle apparentSiderealTime;  // θ at Greenwich: [0, 360) plus a nutation correction, not folded back

    friend bool operator==(const SolarCoordinates&, const SolarCoordinates&) = default;
};

// Degrees to radians (× π / 180) and back (× 180 / π), with π = 3.141592653589793.
double radians(double degrees);
double degrees(double radians);

// angle − 360 × floor(angle / 360), in [0, 360).
double normalizedDegrees(double angle);

// The Julian day of a Gregorian date at `hours` of its day.
double julianDay(int year, int month, int day, double hours = 0);
// The same from components: a missing year, month or day counts as 1; hours = hour + minute / 60 (missing
// hour or minute count as 0, seconds are ignored).
double julianDay(const DateComponents& components);

// Apparent longitude of the sun in [0, 360) for T Julian centuries from J2000 and the mean longitude L0.
double apparentSolarLongitude(double T, double L0);

// The sun's declination, right ascension and apparent sidereal time at Greenwich for a Julian day.
SolarCoordinates solarCoordinates(double julianDay);

// The sun's coordinates on the day before, the day itself and the day after (at 00:00 UT): the three points
// through which every time of the day is interpolated.
struct SolarDays {
    SolarCoordinates previous;
    SolarCoordinates day;
    SolarCoordinates next;
};

// The coordinates of the Julian days julianDay − 1, julianDay and julianDay + 1.
SolarDays solarDays(double julianDay);

// Three-point interpolation at fraction `n` of the day of the value `y2` with the previous day's `y1` and the
// next day's `y3`. The angular form first normalises the two differences.
double interpolate(double y2, double y1, double y3, double n);
double interpolateAngles(double y2, double y1, double y3, double n);

// The approximate transit as a fraction of the day in [0, 1) for the observer's longitude (east positive), the
// day's apparent sidereal time θ and right ascension α.
double approximateTransit(double longitude, double siderealTime, double rightAscension);

// Hours of the UTC day of the solar transit, from the approximate transit.
double correctedTransit(double approximateTransit, double longitude, const SolarDays& days);

// The sines and cosines of the latitude and of the day's declination, which every altitude of a day shares.
struct HourAngleTrig {
    double sinLatitude = 0;
    double cosLatitude = 0;
    double sinDeclination = 0;
    double cosDeclination = 0;

    static HourAngleTrig make(double latitude, double declination);
};

// The first step of the corrected hour angle: the hour angle H0 in degrees at which the sun, at the day's
// declination, stands at altitude `h0`; NaN when it never does. Sunrise and sunset share it.
double approximateHourAngle(double h0, const HourAngleTrig& trig);

// Hours of the UTC day at which the sun's altitude is `h0` degrees before or after the transit; NaN when the
// sun never reaches that altitude. The second form takes the latitude as `HourAngleTrig::make(latitude,
// days.day.declination)`, computed once for all the altitudes of a day; `correctedHourAngleFrom` also takes
// `H0 = approximateHourAngle(h0, trig)`, computed once for altitudes met both before and after the transit.
double correctedHourAngle(double approximateTransit, double h0, double latitude, double longitude, bool afterTransit,
                          const SolarDays& days);
double correctedHourAngle(double approximateTransit, double h0, const HourAngleTrig& trig, double longitude,
                          bool afterTransit, const SolarDays& days);
double correctedHourAngleFrom(double approximateTransit, double h0, double H0, const HourAngleTrig& trig,
                              double longitude, bool afterTransit, const SolarDays& days);

}  // namespace PrayerAstronomy
