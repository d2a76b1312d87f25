/*
 * Implements the reference model declared in the header: sunAt evaluates the sun's declination and
 * equation of time at a Julian day, and transitMinutes and altitudeCrossing start from mean noon,
 * 720 − 4 × longitude minutes after 00:00 UT, then re-evaluate sunAt at each new estimate for a
 * fixed number of rounds so the sun's state matches the moment being solved for. The result
 * depends on no state outside each call.
 */
#include "reference/SolarReference.h"

#include <cmath>
#include <numbers>

namespace reference {

namespace {

constexpr double toRadians = std::numbers::pi / 180.0;
constexpr double toDegrees = 180.0 / std::numbers::pi;
// The Julian day of 1970-01-01 00:00 UT.
constexpr double unixEpochJulianDay = 2440587.5;

double sind(double x) { return std::sin(x * toRadians); }
double cosd(double x) { return std::cos(x * toRadians); }
double tand(double x) { return std::tan(x * toRadians); }

double wrap360(double x)
{
    const double r = std::fmod(x, 360.0);
    // fmod keeps the sign of x, so a negative remainder is shifted up: −30 becomes 330.
    return r < 0 ? r + 360.0 : r;
}

}  // namespace

double julianDayAtMidnight(std::chrono::year_month_day date)
{
    return unixEpochJulianDay + double(std::chrono::sys_days{date}.time_since_epoch().count());
}

SunState sunAt(double jd)
{
    const double t = (jd - 2451545.0) / 36525.0;  // Julian centuries
    const double meanLongitude = wrap360(280.46646 + t * (36000.76983 + t * 0.0003032));
    // The mean anomaly is not wrapped; it is used only through sines.
    const double meanAnomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double centre = sind(meanAnomaly) * (1.914602 - t * (0.004817 + 0.000014 * t))
                          + sind(2 * meanAnomaly) * (0.019993 - 0.000101 * t) + sind(3 * meanAnomaly) * 0.000289;
    const double trueLongitude = meanLongitude + centre;
    const double node = 125.04 - 1934.136 * t;
    const double apparentLongitude = trueLongitude - 0.00569 - 0.00478 * sind(node);
    const double meanObliquity =
        23.0 + (26.0 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60.0) / 60.0;
    const double obliquity = meanObliquity + 0.00256 * cosd(node);

    SunState sun;
    sun.declination = std::asin(sind(obliquity) * sind(apparentLongitude)) * toDegrees;

    // y is tan²(ε / 2), with ε the corrected obliquity.
    const double y = std::pow(tand(obliquity / 2), 2);
    const double l0 = meanLongitude * toRadians;
    const double m = meanAnomaly * toRadians;
    const double e = eccentricity;
    const double equation = y * std::sin(2 * l0) - 2 * e * std::sin(m) + 4 * e * y * std::sin(m) * std::cos(2 * l0)
                            - 0.5 * y * y * std::sin(4 * l0) - 1.25 * e * e * std::sin(2 * m);
    // The sum is in radians; converted to degrees and taken at 4 minutes per degree, it becomes
    // minutes of time.
    sun.equationOfTimeMinutes = 4 * equation * toDegrees;
    return sun;
}

double transitMinutes(std::chrono::year_month_day date, double longitude)
{
    const double jd0 = julianDayAtMidnight(date);
    // The earth turns one degree in 4 minutes, so at longitude −74 mean noon is 720 + 296 = 1016
    // minutes after 00:00 UT, the next day's 00:56.
    double minutes = 720 - 4 * longitude;
    for (int i = 0; i < 4; ++i) {
        const SunState sun = sunAt(jd0 + minutes / 1440);
        minutes = 720 - 4 * longitude - sun.equationOfTimeMinutes;
    }
    return minutes;
}

std::optional<Crossing> altitudeCrossing(std::chrono::year_month_day date, double latitude, double longitude,
                                         double altitude, bool afternoon)
{
    const double jd0 = julianDayAtMidnight(date);
    double minutes = transitMinutes(date, longitude);
    double declination = 0;
    double hourAngle = 0;
    for (int i = 0; i < 6; ++i) {
        const SunState sun = sunAt(jd0 + minutes / 1440);
        declination = sun.declination;
        const double cosH =
            (sind(altitude) - sind(latitude) * sind(declination)) / (cosd(latitude) * cosd(declination));
        // |cos H| above 1 means the sun never reaches that altitude on that day; any round can
        // return this.
        if (std::abs(cosH) > 1) return std::nullopt;
        hourAngle = std::acos(cosH) * toDegrees;
        const double noon = 720 - 4 * longitude - sun.equationOfTimeMinutes;
        // Each degree of hour angle is 4 minutes from the day's noon, before it in the morning and
        // after it in the afternoon.
        minutes = afternoon ? noon + 4 * hourAngle : noon - 4 * hourAngle;
    }
    // dh/dt = 15°/h × cos φ cos δ sin H / cos h
    const double rate = 15 * cosd(latitude) * cosd(declination) * sind(hourAngle) / cosd(altitude);
    // The rate is taken as a magnitude, so morning and afternoon crossings both give a positive
    // speed.
    return Crossing{minutes, std::abs(rate)};
}

double shadowAltitude(double latitude, double declination, double shadowFactor)
{
    const double noonZenith = std::abs(latitude - declination);
    // tan of the noon zenith distance is the noon shadow per unit height; with factor 1 and a 45°
    // zenith distance the altitude is atan(1 / 2) = 26.57°.
    return std::atan(1.0 / (shadowFactor + tand(noonZenith))) * toDegrees;
}

}  // namespace reference
