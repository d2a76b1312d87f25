// The solar formulas written out term by term, in their stated order of operations, compared bit for bit with
// the module: a change of order, of a constant or of a shared intermediate value shows here even where it moves
// a prayer time by far less than a second.

#include "AstronomyTestSupport.h"

#include "astronomy/SolarCoordinates.h"
#include "astronomy/SolarTime.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PrayerAstronomy;

namespace {

// The constant is spelt out so that degree-to-radian conversion matches to the last bit.
constexpr double pi = 3.141592653589793;

double rad(double degrees) { return degrees * pi / 180; }
double deg(double radians) { return radians * 180 / pi; }
// Maps any angle into [0, 360): −10 gives 350 and 725 gives 5.
double wrap(double x) { return x - 360 * std::floor(x / 360); }
double sind(double x) { return std::sin(rad(x)); }
double cosd(double x) { return std::cos(rad(x)); }

// From the mean longitude L0, adds the equation of centre, built from the mean anomaly M, then
// subtracts a constant and a term in the angle 125.04 − 1934.136·T; the result is wrapped to [0,
// 360).
double longitude(double T, double L0)
{
    const double M = wrap(357.52911 + 35999.05029 * T - 0.0001537 * (T * T));
    const double C = (1.914602 - 0.004817 * T - 0.000014 * (T * T)) * sind(M) + (0.019993 - 0.000101 * T) * sind(2 * M)
                     + 0.000289 * sind(3 * M);
    return wrap((L0 + C) - 0.00569 - 0.00478 * sind(125.04 - 1934.136 * T));
}

// T counts Julian centuries from JD 2451545.0; the three results are given in the member order of
// SolarCoordinates: declination, right ascension and apparent sidereal time.
SolarCoordinates coordinates(double jd)
{
    const double T = (jd - 2451545.0) / 36525;
    const double L0 = wrap(280.4664567 + 36000.76983 * T + 0.0003032 * (T * T));
    const double Lp = wrap(218.3165 + 481267.8813 * T);
    const double omega = wrap(125.04452 - 1934.136261 * T + 0.0020708 * (T * T) + std::pow(T, 3) / 450000);
    const double lambda = longitude(T, L0);
    // Derived back from T rather than taken as jd − 2451545; the two can differ in the last bits,
    // and the comparison is bit for bit.
    const double d = (36525 * T + 2451545) - 2451545;
    const double theta0 = wrap(280.46061837 + 360.98564736629 * d + 0.000387933 * (T * T) - std::pow(T, 3) / 38710000);
    // Coefficients are in arcseconds and divided by 3600 into degrees, in this order, for both
    // nutation terms.
    const double dPsi = -(17.2 / 3600) * sind(omega) - (1.32 / 3600) * sind(2 * L0) - (0.23 / 3600) * sind(2 * Lp)
                        + (0.21 / 3600) * sind(2 * omega);
    const double dEpsilon = (9.2 / 3600) * cosd(omega) + (0.57 / 3600) * cosd(2 * L0) + (0.1 / 3600) * cosd(2 * Lp)
                            - (0.09 / 3600) * cosd(2 * omega);
    const double epsilon0 = 23.439291 - 0.013004167 * T - 0.0000001639 * (T * T) + 0.0000005036 * std::pow(T, 3);
    // Right ascension and declination use this obliquity, while the sidereal correction below uses
    // epsilon0 + dEpsilon; the two are kept apart.
    const double epsilon = epsilon0 + 0.00256 * cosd(125.04 - 1934.136 * T);
    return SolarCoordinates{
        deg(std::asin(sind(epsilon) * sind(lambda))),
        wrap(deg(std::atan2(cosd(epsilon) * sind(lambda), cosd(lambda)))),
        theta0 + (dPsi * 3600) * cosd(epsilon0 + dEpsilon) / 3600,
    };
}

// Interpolates across yesterday (y1), today (y2) and tomorrow (y3) at day fraction n: n = 0 gives
// y2, n = 1 gives y3, and n = −1 gives y1.
double between(double y2, double y1, double y3, double n)
{
    const double a = y2 - y1, b = y3 - y2;
    return y2 + (n / 2) * (a + b + n * (b - a));
}

double betweenAngles(double y2, double y1, double y3, double n)
{
    // The differences are wrapped so that a crossing through 360 stays small: with y1 = 359 and y2
    // = 1, a = wrap(−358) = 2.
    const double a = wrap(y2 - y1), b = wrap(y3 - y2);
    return y2 + (n / 2) * (a + b + n * (b - a));
}

// Coordinates at 00:00 UT of the day before, the day, and the day after, as the interpolation
// needs.
struct Days {
    SolarCoordinates previous, today, next;
};

double transitHours(double m0, double L, const Days& s)
{
    // Sidereal time moves 360.985647° per day of the fraction m0.
    const double thetaM = wrap(s.today.apparentSiderealTime.degrees + 360.985647 * m0);
    const double alphaM = wrap(betweenAngles(s.today.rightAscension.degrees, s.previous.rightAscension.degrees,
                                             s.next.rightAscension.degrees, m0));
    double H = thetaM + L - alphaM;
    // Brings the hour angle into [−180, 180] only when it lies outside that range.
    if (std::abs(H) > 180) H = H - 360 * std::round(H / 360);
    // One correction step; an hour angle of 1.5° moves transit 1.5/360 of a day, or six minutes,
    // earlier.
    return (m0 - H / 360) * 24;
}

double altitudeHours(double m0, double h0, double phi, double L, bool after, const Days& s)
{
    const double delta = s.today.declination.degrees;
    // Uses today's declination; acos yields NaN when the sun never reaches h0, and that NaN runs
    // through to the result.
    const double H0 = deg(std::acos((sind(h0) - sind(phi) * sind(delta)) / (cosd(phi) * cosd(delta))));
    const double m = after ? m0 + H0 / 360 : m0 - H0 / 360;
    const double thetaM = wrap(s.today.apparentSiderealTime.degrees + 360.985647 * m);
    const double alphaM = wrap(betweenAngles(s.today.rightAscension.degrees, s.previous.rightAscension.degrees,
                                             s.next.rightAscension.degrees, m));
    const double deltaM = between(delta, s.previous.declination.degrees, s.next.declination.degrees, m);
    const double H = thetaM + L - alphaM;
    const double h = deg(std::asin(sind(phi) * sind(deltaM) + cosd(phi) * cosd(deltaM) * cosd(H)));
    // A single Newton-like step from the altitude error; no iteration follows.
    const double dm = (h - h0) / (360 * cosd(deltaM) * cosd(phi) * sind(H));
    return (m + dm) * 24;
}

// Julian days at 00:00 UT from 1900 to 2100, `step` days apart, with a few far ones.
template <class F>
void forJulianDays(double step, F&& f)
{
    // Julian days at 00:00 UT (fraction .5), `step` days apart, start to end.
    for (double jd = 2415020.5; jd < 2488070.5; jd += step) f(jd);
    for (double jd : {0.5, 1721423.5, 2299160.5, 5373484.5}) f(jd);
}

}  // namespace

TEST(ExactFormulas, SolarCoordinates)
{
    // A step of 17 days visits about 4300 dates over the two centuries.
    forJulianDays(17, [](double jd) {
        const SolarCoordinates expected = coordinates(jd);
        const SolarCoordinates actual = solarCoordinates(jd);
        // Exact equality, so any change in the order of operations fails here.
        ASSERT_EQ(actual.declination.degrees, expected.declination.degrees) << jd;
        ASSERT_EQ(actual.rightAscension.degrees, expected.rightAscension.degrees) << jd;
        ASSERT_EQ(actual.apparentSiderealTime.degrees, expected.apparentSiderealTime.degrees) << jd;
        const double T = (jd - 2451545.0) / 36525;
        // An arbitrary mean longitude tests the longitude formula on its own, apart from L0.
        ASSERT_EQ(apparentSolarLongitude(T, 280.0 + T), longitude(T, 280.0 + T)) << jd;
    });
}

TEST(ExactFormulas, TransitAndHourAngles)
{
    const double latitudes[] = {-66, -33.9, 0, 21.4, 51.5, 64};
    const double longitudes[] = {-157.9, -74.0, 0, 39.8, 151.2};
    const double altitudes[] = {sunriseAltitude, -18, -4.5, 25.3, 45};
    forJulianDays(53, [&](double jd) {
        const Days s{coordinates(jd - 1), coordinates(jd), coordinates(jd + 1)};
        for (double L : longitudes) {
            double m0 = (s.today.rightAscension.degrees - L - s.today.apparentSiderealTime.degrees) / 360;
            // Brings the transit fraction into [0, 1): −0.3 becomes 0.7.
            m0 = m0 - std::floor(m0);
            ASSERT_EQ(approximateTransit(L, s.today.apparentSiderealTime.degrees, s.today.rightAscension.degrees), m0);
            ASSERT_EQ(correctedTransit(m0, L, SolarDays{s.previous, s.today, s.next}), transitHours(m0, L, s))
                << jd << " " << L;
            for (double phi : latitudes) {
                for (double h0 : altitudes) {
                    for (bool after : {false, true}) {
                        const double expected = altitudeHours(m0, h0, phi, L, after, s);
                        const double actual =
                            correctedHourAngle(m0, h0, phi, L, after, SolarDays{s.previous, s.today, s.next});
                        // NaN never equals NaN, so a sun that never reaches the altitude must give
                        // NaN on both sides.
                        if (std::isnan(expected)) {
                            ASSERT_TRUE(std::isnan(actual)) << jd << " " << phi << " " << h0;
                        } else {
                            ASSERT_EQ(actual, expected) << jd << " " << L << " " << phi << " " << h0 << " " << after;
                        }
                    }
                }
            }
        }
    });
}

TEST(ExactFormulas, SolarTimeEvents)
{
    // Sunrise, transit and sunset of a day are the time components of the stated hours.
    const Coordinates places[] = {{40.7128, -74.0060}, {-33.87, 151.21}, {64.1, -21.9}, {1.35, 103.82}};
    for (const Coordinates& where : places) {
        // Day numbers run past 31 in month 1; both the module and julianDay receive the same day
        // number.
        for (int day = 1; day <= 366; day += 5) {
            const DateComponents date = DateComponents::civil(2024, 1, day);
            const auto solar = SolarTime::make(date, where);
            const double jd = julianDay(2024, 1, day, 0.0);
            const Days s{coordinates(jd - 1), coordinates(jd), coordinates(jd + 1)};
            double m0 = (s.today.rightAscension.degrees - where.longitude - s.today.apparentSiderealTime.degrees) / 360;
            m0 = m0 - std::floor(m0);
            const DateComponents midnight{2024, 1, day, 0, 0, std::nullopt};
            const auto sunrise = timeComponents(altitudeHours(m0, sunriseAltitude, where.latitude, where.longitude,
                                                              false, s), midnight);
            const auto sunset = timeComponents(altitudeHours(m0, sunriseAltitude, where.latitude, where.longitude,
                                                             true, s), midnight);
            // Where the stated hours give no sunrise or sunset, the module must refuse to make a
            // SolarTime for that day.
            if (!sunrise || !sunset) {
                EXPECT_FALSE(solar) << where.latitude << " day " << day;
                continue;
            }
            ASSERT_TRUE(solar) << where.latitude << " day " << day;
            EXPECT_EQ(solar->approxTransit, m0);
            EXPECT_EQ(solar->transit, timeComponents(transitHours(m0, where.longitude, s), midnight));
            EXPECT_EQ(solar->sunrise, *sunrise) << where.latitude << " day " << day;
            EXPECT_EQ(solar->sunset, *sunset) << where.latitude << " day " << day;
        }
    }
}
