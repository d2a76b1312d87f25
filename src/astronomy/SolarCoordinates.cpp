/*
 * Computes the sun's declination, right ascension and apparent sidereal time for a Julian day, and
 * turns them into times of day. solarDays gathers the day before, the day itself and the day
 * after. correctedTransit and correctedHourAngleFrom refine first estimates by interpolating
 * through those three days, and they return hours after the middle day's Julian day.
 */
#include "astronomy/SolarCoordinates.h"

#include <cmath>
#include <cstdint>

namespace PrayerAstronomy {

namespace {

constexpr double pi = 3.141592653589793;

double sinDeg(double x) { return std::sin(radians(x)); }
double cosDeg(double x) { return std::cos(radians(x)); }

}  // namespace

double Angle::radians() const { return PrayerAstronomy::radians(degrees); }

double radians(double degrees) { return degrees * pi / 180; }

double degrees(double radians) { return radians * 180 / pi; }

// Subtracting the floor keeps the result in [0, 360) for negative angles too: −30 gives 330, and
// 725 gives 5.
double normalizedDegrees(double angle) { return angle - 360 * std::floor(angle / 360); }

// January and February count as months 13 and 14 of the previous year, and b adds the Gregorian
// correction. For 1 January 2000 at 0h: a = 2452653, bPrime = 428, b = −13, giving 2451544.5.
double julianDay(int year, int month, int day, double hours)
{
    std::int64_t y = year;
    std::int64_t m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    const auto a = static_cast<std::int64_t>(std::trunc(365.25 * double(y + 4716)));
    const auto bPrime = static_cast<std::int64_t>(std::trunc(30.6001 * double(m + 1)));
    const std::int64_t b = 2 - y / 100 + y / 400;
    return (hours / 24 + double(day)) + double(bPrime + a) + double(b) - 1524.5;
}

double julianDay(const DateComponents& components)
{
    // Missing fields read as year 1, 1 January, 0h; only hour and minute reach the time of day.
    const double hours = double(components.hour.value_or(0)) + double(components.minute.value_or(0)) / 60;
    return julianDay(components.year.value_or(1), components.month.value_or(1), components.day.value_or(1), hours);
}

namespace {

// The low-precision longitude of the Moon's ascending node, 125.04 − 1934.136 T, in radians: the apparent longitude
// takes its sine and the apparent obliquity its cosine.
double lowPrecisionNode(double T) { return radians(125.04 - 1934.136 * T); }

// The apparent longitude with the sine of the low-precision node already known.
double apparentSolarLongitude(double T, double L0, double sinNode)
{
    const double T2 = T * T;
    // M and the three-term sine series C in M correct L0; a constant and the node term are then
    // taken off, and the result is normalized.
    const double M = normalizedDegrees(357.52911 + 35999.05029 * T - 0.0001537 * T2);
    const double C = (1.914602 - 0.004817 * T - 0.000014 * T2) * sinDeg(M) + (0.019993 - 0.000101 * T) * sinDeg(2 * M)
                     + 0.000289 * sinDeg(3 * M);
    const double trueLongitude = L0 + C;
    return normalizedDegrees(trueLongitude - 0.00569 - 0.00478 * sinNode);
}

}  // namespace

double apparentSolarLongitude(double T, double L0)
{
    // Takes the node's sine here; solarCoordinates calls the unnamed overload so it can share the
    // node it already has.
    return apparentSolarLongitude(T, L0, std::sin(lowPrecisionNode(T)));
}

SolarCoordinates solarCoordinates(double julianDay)
{
    const double T = (julianDay - 2451545.0) / 36525;
    const double T2 = T * T;
    const double T3 = std::pow(T, 3);

    const double L0 = normalizedDegrees(280.4664567 + 36000.76983 * T + 0.0003032 * T2);
    const double Lp = normalizedDegrees(218.3165 + 481267.8813 * T);
    // omega, the fuller node polynomial, feeds the ΔΨ and Δε terms; node, the low-precision one,
    // feeds the longitude and the obliquity.
    const double omega = normalizedDegrees(125.04452 - 1934.136261 * T + 0.0020708 * T2 + T3 / 450000);
    const double node = lowPrecisionNode(T);
    const double lambda = apparentSolarLongitude(T, L0, std::sin(node));

    // The days since J2000 rebuilt from T, as the reference formula writes them: equal to julianDay − 2451545
    // for the midnights from about 1200 BC to AD 14800, a last bit apart beyond, where the reference values
    // still match bit for bit.
    const double d = (36525 * T + 2451545) - 2451545;
    const double theta0 = normalizedDegrees(280.46061837 + 360.98564736629 * d + 0.000387933 * T2 - T3 / 38710000);

    // ΔΨ and Δε are summed in arcseconds and divided by 3600 into degrees.
    const double dPsi = -(17.2 / 3600) * sinDeg(omega) - (1.32 / 3600) * sinDeg(2 * L0)
                        - (0.23 / 3600) * sinDeg(2 * Lp) + (0.21 / 3600) * sinDeg(2 * omega);
    const double dEpsilon = (9.2 / 3600) * cosDeg(omega) + (0.57 / 3600) * cosDeg(2 * L0)
                            + (0.1 / 3600) * cosDeg(2 * Lp) - (0.09 / 3600) * cosDeg(2 * omega);

    const double epsilon0 = 23.439291 - 0.013004167 * T - 0.0000001639 * T2 + 0.0000005036 * T3;
    const double epsilon = epsilon0 + 0.00256 * std::cos(node);

    const double sinLambda = sinDeg(lambda);
    // Declination comes from asin, and right ascension from atan2, which picks the quadrant; the
    // right ascension is then normalized to [0, 360).
    const double declination = degrees(std::asin(sinDeg(epsilon) * sinLambda));
    const double rightAscension =
        normalizedDegrees(degrees(std::atan2(cosDeg(epsilon) * sinLambda, cosDeg(lambda))));
    // ΔΨ goes to arcseconds and back, as the reference formula writes it: the round trip changes the last bit
    // of θ on about a third of the days, and keeping it keeps θ equal to the reference values bit for bit.
    const double siderealTime = theta0 + (dPsi * 3600) * cosDeg(epsilon0 + dEpsilon) / 3600;

    return SolarCoordinates{declination, rightAscension, siderealTime};
}

double interpolate(double y2, double y1, double y3, double n)
{
    // Three-point interpolation around the middle value y2, with n in days from it. For y1 = 1, y2
    // = 2 and y3 = 4, it gives 1 at n = −1, 2.875 at n = 0.5 and 4 at n = 1.
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    return y2 + (n / 2) * (a + b + n * c);
}

double interpolateAngles(double y2, double y1, double y3, double n)
{
    // Normalizing the differences lets a step across 360° count as a small increase: 359 then 1
    // gives a = 2, not −358. The result can leave [0, 360).
    const double a = normalizedDegrees(y2 - y1);
    const double b = normalizedDegrees(y3 - y2);
    const double c = b - a;
    return y2 + (n / 2) * (a + b + n * c);
}

double approximateTransit(double longitude, double siderealTime, double rightAscension)
{
    // The fraction of the day at which the local hour angle is zero, reduced to [0, 1) by
    // subtracting its floor.
    const double m0 = (rightAscension - longitude - siderealTime) / 360;
    return m0 - std::floor(m0);
}

namespace {

// θ, α and δ at fraction `n` of the day, through the three days' values.
double siderealTimeAt(const SolarDays& days, double n)
{
    // Only the middle day's sidereal time is used, advanced at its daily rate rather than
    // interpolated.
    return normalizedDegrees(days.day.apparentSiderealTime.degrees + 360.985647 * n);
}

double rightAscensionAt(const SolarDays& days, double n)
{
    return normalizedDegrees(interpolateAngles(days.day.rightAscension.degrees, days.previous.rightAscension.degrees,
                                               days.next.rightAscension.degrees, n));
}

double declinationAt(const SolarDays& days, double n)
{
    return interpolate(days.day.declination.degrees, days.previous.declination.degrees,
                       days.next.declination.degrees, n);
}

}  // namespace

SolarDays solarDays(double julianDay)
{
    return SolarDays{solarCoordinates(julianDay - 1), solarCoordinates(julianDay), solarCoordinates(julianDay + 1)};
}

double correctedTransit(double approximateTransit, double longitude, const SolarDays& days)
{
    // H is the hour angle left at the estimate, wrapped into [−180, 180]. For example, 350 becomes
    // −10, which moves the transit 10/360 of a day later.
    double H = siderealTimeAt(days, approximateTransit) + longitude - rightAscensionAt(days, approximateTransit);
    if (std::abs(H) > 180) H = H - 360 * std::round(H / 360);
    return (approximateTransit - H / 360) * 24;
}

HourAngleTrig HourAngleTrig::make(double latitude, double declination)
{
    return HourAngleTrig{sinDeg(latitude), cosDeg(latitude), sinDeg(declination), cosDeg(declination)};
}

double approximateHourAngle(double h0, const HourAngleTrig& trig)
{
    // acos yields NaN when the quotient leaves [−1, 1], where the sun never reaches h0 that day;
    // otherwise H0 lies in [0, 180].
    return degrees(
        std::acos((sinDeg(h0) - trig.sinLatitude * trig.sinDeclination) / (trig.cosLatitude * trig.cosDeclination)));
}

double correctedHourAngle(double approximateTransit, double h0, double latitude, double longitude, bool afterTransit,
                          const SolarDays& days)
{
    return correctedHourAngle(approximateTransit, h0, HourAngleTrig::make(latitude, days.day.declination.degrees),
                              longitude, afterTransit, days);
}

double correctedHourAngle(double approximateTransit, double h0, const HourAngleTrig& trig, double longitude,
                          bool afterTransit, const SolarDays& days)
{
    return correctedHourAngleFrom(approximateTransit, h0, approximateHourAngle(h0, trig), trig, longitude,
                                  afterTransit, days);
}

double correctedHourAngleFrom(double approximateTransit, double h0, double H0, const HourAngleTrig& trig,
                              double longitude, bool afterTransit, const SolarDays& days)
{
    // Starts H0/360 of a day after or before transit, then takes one correction step from the
    // altitude actually reached there.
    const double m = afterTransit ? approximateTransit + H0 / 360 : approximateTransit - H0 / 360;
    const double deltaM = declinationAt(days, m);
    const double H = siderealTimeAt(days, m) + longitude - rightAscensionAt(days, m);
    const double sinDeltaM = sinDeg(deltaM);
    const double cosDeltaM = cosDeg(deltaM);
    const double h = degrees(std::asin(trig.sinLatitude * sinDeltaM + trig.cosLatitude * cosDeltaM * cosDeg(H)));
    // dm is the altitude error divided by its rate of change per day, so a single step and not an
    // iteration.
    const double dm = (h - h0) / (360 * cosDeltaM * trig.cosLatitude * sinDeg(H));
    return (m + dm) * 24;
}

}  // namespace PrayerAstronomy
