/*
 * Tests the astronomy module's building blocks in the order they build on one another: Julian days
 * from calendar fields, the sun's coordinates at a Julian day, interpolation and hour angles, the
 * UTC calendar that turns date components into seconds since 1970-01-01 00:00 UTC and back,
 * rounding to whole minutes, and SolarTime, which combines them into sunrise, transit and sunset
 * for a date and place. Expected values come from fixed reference dates, from a day count through
 * std::chrono, or from identities such as the difference across a leap day. Instants are doubles
 * of seconds, so most checks compare them exactly.
 */
#include "AstronomyTestSupport.h"

#include "astronomy/SolarCoordinates.h"
#include "astronomy/SolarTime.h"
#include "astronomy/UTCCalendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace PrayerAstronomy;
using astronomy_test::text;
using astronomy_test::utc;

// ---- Julian day ---------------------------------------------------------------------------------------------

struct JulianDayCase {
    // The time of day is passed as fractional hours, so 12.0 is noon and 0.0 is midnight.
    int year, month, day;
    double hours;
    double expected;
};

// Gregorian dates with published Julian days (Meeus, Astronomical Algorithms, chapter 7).
TEST(JulianDay, PublishedDates)
{
    // A Julian day begins at noon, so a date at midnight ends in .5 and a date at noon is a whole
    // number; 2000-01-01 12:00 gives exactly 2451545.0.
    const JulianDayCase cases[] = {
        {2000, 1, 1, 12.0, 2451545.0}, {1999, 1, 1, 0.0, 2451179.5},  {1987, 1, 27, 0.0, 2446822.5},
        {1987, 6, 19, 12.0, 2446966.0}, {1988, 1, 27, 0.0, 2447187.5}, {1988, 6, 19, 12.0, 2447332.0},
        {1900, 1, 1, 0.0, 2415020.5},  {1600, 1, 1, 0.0, 2305447.5},  {1600, 12, 31, 0.0, 2305812.5},
    };
    for (const auto& c : cases) {
        // Exact equality holds because every expected value is a whole or half day, which a double
        // represents exactly.
        EXPECT_EQ(julianDay(c.year, c.month, c.day, c.hours), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
    // 1957 October 4.81 (the launch of Sputnik 1): 2436116.31.
    EXPECT_NEAR(julianDay(1957, 10, 4, 0.81 * 24), 2436116.31, 1e-9);
}

TEST(JulianDay, JanuaryCountsAsThirteenthMonthOfThePreviousYear)
{
    EXPECT_EQ(julianDay(2000, 1, 1, 12.0), 2451545.0);
    // One year back from 2000-01-01 12:00 is 365 days and the 12 hours to midnight, hence 2451545
    // − 365.5.
    EXPECT_EQ(julianDay(1999, 1, 1, 0.0), 2451545.0 - 365.5);
    // These two differences pin the Gregorian century rule: 2024 has a 29 February, 2100 does not.
    EXPECT_EQ(julianDay(2024, 3, 1, 0.0) - julianDay(2024, 2, 28, 0.0), 2.0);  // leap day
    EXPECT_EQ(julianDay(2100, 3, 1, 0.0) - julianDay(2100, 2, 28, 0.0), 1.0);  // no leap day in 2100
}

TEST(JulianDay, FromComponents)
{
    EXPECT_EQ(julianDay(DateComponents::civil(2024, 3, 20)), julianDay(2024, 3, 20, 0.0));
    // A missing year, month or day counts as 1.
    EXPECT_EQ(julianDay(DateComponents{std::nullopt, 3, 4, {}, {}, {}}), julianDay(1, 3, 4, 0.0));
    // Without month and day the date is 1 January of the year.
    EXPECT_EQ(julianDay(DateComponents{2024, std::nullopt, std::nullopt, {}, {}, {}}), julianDay(2024, 1, 1, 0.0));
    // Hours are hour + minute / 60; seconds are ignored.
    EXPECT_EQ(julianDay(DateComponents{2024, 3, 20, 6, 30, 59}), julianDay(2024, 3, 20, 6.5));
    // A missing hour counts as 0, so 30 minutes alone is 0.5 hours.
    EXPECT_EQ(julianDay(DateComponents{2024, 3, 20, std::nullopt, 30, {}}), julianDay(2024, 3, 20, 0.5));
}

// Every day of four centuries agrees with the Julian day counted from the Unix epoch.
TEST(JulianDay, AgreesWithEpochDayCount)
{
    using namespace std::chrono;
    // sys_days counts whole days since 1970-01-01, so each step is one civil day from 1600-01-01
    // up to 2399-12-31.
    for (sys_days d = sys_days{1600y / January / 1}; d < sys_days{2400y / January / 1}; d += days{1}) {
        const year_month_day date{d};
        // 2440587.5 is the Julian day of 1970-01-01 00:00, so midnight of day d is that value plus
        // d.
        const double expected = 2440587.5 + double(d.time_since_epoch().count());
        // ASSERT stops at the first mismatch, so an error that repeats every day reports once
        // instead of on every one of the days.
        ASSERT_EQ(julianDay(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), 0.0), expected)
            << int(date.year()) << "-" << unsigned(date.month()) << "-" << unsigned(date.day());
    }
}

// ---- Solar coordinates --------------------------------------------------------------------------------------

// Meeus, example 25.a: the sun on 1992 October 13.0 TD.
TEST(SolarCoordinates, SunOnThirteenthOctober1992)
{
    // The .5 marks midnight, matching the 0.0 hours passed to julianDay below.
    const double jd = 2448908.5;
    EXPECT_EQ(julianDay(1992, 10, 13, 0.0), jd);
    const SolarCoordinates sun = solarCoordinates(jd);
    // Both coordinates are in degrees; 2e-4° is below a second of time in right ascension.
    EXPECT_NEAR(sun.rightAscension.degrees, 198.38083, 2e-4);
    EXPECT_NEAR(sun.declination.degrees, -7.78507, 2e-4);
    // λ from T = −0.072183436 and L0 = 201.80720°: 199.90895°.
    EXPECT_NEAR(apparentSolarLongitude(-0.072183436, 201.80720), 199.90895, 1e-4);
}

// Meeus, example 12.a: apparent sidereal time at Greenwich on 1987 April 10, 0h UT, 13h10m46.1351s.
TEST(SolarCoordinates, ApparentSiderealTimeOnTenthApril1987)
{
    const SolarCoordinates sun = solarCoordinates(julianDay(1987, 4, 10, 0.0));
    // Hours, minutes and seconds become degrees at 15° per hour: 13.179482 h × 15 = 197.69223°;
    // the 3e-4° tolerance is about 0.07 s of time.
    const double expected = (13 + 10 / 60.0 + 46.1351 / 3600) * 15;
    EXPECT_NEAR(sun.apparentSiderealTime.degrees, expected, 3e-4);
}

TEST(SolarCoordinates, RangesOverAYear)
{
    for (int day = 1; day <= 365; ++day) {
        const SolarCoordinates sun = solarCoordinates(julianDay(2023, 1, day, 0.0));
        EXPECT_GE(sun.rightAscension.degrees, 0);
        EXPECT_LT(sun.rightAscension.degrees, 360);
        // The declination never exceeds the obliquity of the ecliptic, just under 23.45°.
        EXPECT_LE(std::abs(sun.declination.degrees), 23.45);
        // Sidereal time only has to lie within 0.01° of [0, 360], so values at either end of the
        // range pass.
        EXPECT_GT(sun.apparentSiderealTime.degrees, -0.01);
        EXPECT_LT(sun.apparentSiderealTime.degrees, 360.01);
    }
}

TEST(SolarCoordinates, Interpolation)
{
    // Plain: a parabola through the three values.
    EXPECT_DOUBLE_EQ(interpolate(2, 1, 5, 0), 2);
    // The middle value comes first, then the values at n = −1 and n = +1; for n = 0.5 the
    // differences a = 1, b = 3 and c = b − a = 2 give 2 + 0.25 × 5 = 3.25.
    EXPECT_DOUBLE_EQ(interpolate(2, 1, 5, 1), 5);
    EXPECT_DOUBLE_EQ(interpolate(2, 1, 5, -1), 1);
    EXPECT_DOUBLE_EQ(interpolate(2, 1, 5, 0.5), 2 + 0.25 * (1 + 3 + 0.5 * 2));
    // Angular: the differences are normalised across 0°/360°.
    EXPECT_DOUBLE_EQ(interpolateAngles(0.5, 359.5, 1.5, 1), 1.5);
    // The result is not wrapped back into [0, 360): n = −1 gives −0.5 rather than 359.5.
    EXPECT_DOUBLE_EQ(interpolateAngles(0.5, 359.5, 1.5, -1), -0.5);
    EXPECT_DOUBLE_EQ(normalizedDegrees(-0.5), 359.5);
    EXPECT_DOUBLE_EQ(normalizedDegrees(720.25), 0.25);
}

TEST(SolarCoordinates, HourAngleWithoutSolutionIsNotANumber)
{
    // solarDays gathers the coordinates of the day, and the checks below use its middle day, at
    // 00:00 UT of the June solstice.
    const SolarDays days = solarDays(julianDay(2024, 6, 21, 0.0));
    // The approximate transit is a fraction of the day, hence the range [0, 1).
    const double m0 = approximateTransit(0, days.day.apparentSiderealTime.degrees, days.day.rightAscension.degrees);
    EXPECT_GE(m0, 0);
    EXPECT_LT(m0, 1);
    // At 80° N near the solstice the sun stays above the horizon, so the hour angle has no
    // solution and the result is NaN rather than an empty optional.
    const double hours = correctedHourAngle(m0, sunriseAltitude, 80, 0, false, days);
    EXPECT_TRUE(std::isnan(hours));
    // HourAngleTrig precomputes the trigonometry of a latitude and declination for reuse by
    // approximateHourAngle.
    const HourAngleTrig trig = HourAngleTrig::make(80, days.day.declination.degrees);
    EXPECT_TRUE(std::isnan(approximateHourAngle(sunriseAltitude, trig)));
    // At 40° N near the June solstice the sun sets about 7½ hours (112.6°) after the transit.
    const HourAngleTrig fortyNorth = HourAngleTrig::make(40, days.day.declination.degrees);
    // 112.6° at 15° per hour is 7.5 hours.
    EXPECT_NEAR(approximateHourAngle(sunriseAltitude, fortyNorth), 112.6, 0.1);
}

// ---- UTC calendar, time components and rounding -------------------------------------------------------------

TEST(UTCCalendar, BuildsInstantsAndCarriesOverflowingFields)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    // Every call returns the same calendar object.
    EXPECT_EQ(&calendar, &utcGregorianCalendar());
    EXPECT_EQ(calendar.date(DateComponents::civil(1970, 1, 1)), 0.0);
    EXPECT_EQ(calendar.date(DateComponents::civil(2024, 3, 20)), utc(2024, 3, 20));
    EXPECT_EQ(calendar.date({2024, 3, 20, 23, 45, 10}), utc(2024, 3, 20, 23, 45, 10));
    // Hour −1 borrows from the day before: 20 March at −1:45 is 19 March 23:45.
    EXPECT_EQ(calendar.date({2024, 3, 20, -1, 45, 0}), utc(2024, 3, 19, 23, 45));
    EXPECT_EQ(calendar.date({2024, 3, 20, 24, 5, 0}), utc(2024, 3, 21, 0, 5));
    EXPECT_EQ(calendar.date({2024, 3, 20, 12, 60, 0}), utc(2024, 3, 20, 13, 0));
    // Month 13 carries into January of the next year and month 0 falls back to December of the
    // previous year.
    EXPECT_EQ(calendar.date(DateComponents::civil(2024, 13, 1)), utc(2025, 1, 1));
    EXPECT_EQ(calendar.date(DateComponents::civil(2024, 0, 1)), utc(2023, 12, 1));
    // 30 February 2024 is one day past its 29 February, so 1 March; day 0 is the last day of the
    // previous month.
    EXPECT_EQ(calendar.date(DateComponents::civil(2024, 2, 30)), utc(2024, 3, 1));
    EXPECT_EQ(calendar.date(DateComponents::civil(2024, 3, 0)), utc(2024, 2, 29));
    // One day before the epoch is −86400 seconds.
    EXPECT_EQ(calendar.date(DateComponents::civil(1969, 12, 31)), -86400.0);
    // Missing fields: year, month and day 1, time 00:00:00.
    EXPECT_EQ(calendar.date(DateComponents{}), utc(1, 1, 1));
    // Outside the covered years there is no instant.
    EXPECT_EQ(calendar.date(DateComponents::civil(40000, 1, 1)), std::nullopt);
    // 24:00 on the last day of year 32767 would carry into year 32768, which is not covered.
    EXPECT_EQ(calendar.date({32767, 12, 31, 24, 0, 0}), std::nullopt);
}

TEST(UTCCalendar, ComponentsAndDayOfYear)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    // Fractions of a second are dropped, so 59.9 s reads as 59.
    EXPECT_EQ(calendar.components(utc(2024, 3, 21, 0, 35, 59.9)), (DateComponents{2024, 3, 21, 0, 35, 59}));
    // Half a second before the epoch falls into the previous day and second: the split goes down,
    // not toward zero.
    EXPECT_EQ(calendar.components(-0.5), (DateComponents{1969, 12, 31, 23, 59, 59}));
    EXPECT_EQ(calendar.components(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(calendar.components(1e300), std::nullopt);
    EXPECT_EQ(calendar.ordinalDayOfYear(utc(2023, 1, 1)), 1);
    EXPECT_EQ(calendar.ordinalDayOfYear(utc(2024, 12, 31, 23, 59, 59)), 366);
    // 21 December is day 355 in a common year and day 356 in a leap year.
    EXPECT_EQ(calendar.ordinalDayOfYear(utc(2023, 12, 21)), 355);
    EXPECT_EQ(calendar.ordinalDayOfYear(utc(2024, 12, 21)), 356);
    EXPECT_EQ(calendar.addingDays(1, utc(2024, 2, 28)), utc(2024, 2, 29));
    EXPECT_EQ(calendar.addingDays(1, utc(2024, 12, 31)), utc(2025, 1, 1));
    // Moving past year 32767 or before year −32767 gives no instant, as do NaN and infinite
    // inputs.
    EXPECT_EQ(calendar.addingDays(1, *calendar.date(DateComponents::civil(32767, 12, 31))), std::nullopt);
    EXPECT_EQ(calendar.addingDays(-1, *calendar.date(DateComponents::civil(-32767, 1, 1))), std::nullopt);
    EXPECT_EQ(calendar.addingDays(1, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(calendar.addingDays(1, -std::numeric_limits<double>::infinity()), std::nullopt);
    // The fraction of a second survives adding days.
    EXPECT_EQ(calendar.addingDays(-1, utc(2024, 3, 1, 0, 0, 0.5)), utc(2024, 2, 29, 0, 0, 0.5));
}

struct TimeComponentsCase {
    double hours;
    // Empty where timeComponents rejects the hours.
    std::optional<DateComponents> expected;
};

TEST(TimeComponents, FractionalHoursBecomeHourMinuteSecond)
{
    // The day carries hour and minute 0 and no second; timeComponents fills in all three from the
    // hours.
    const DateComponents day{2024, 3, 20, 0, 0, std::nullopt};
    // −0.25 h becomes hour −1 minute 45 instead of wrapping, 56.5 s is cut to 56, 24.5 h stays
    // hour 24, and 0, −0, NaN, both infinities and the smallest subnormal each give no components.
    const TimeComponentsCase cases[] = {
        {6.5, DateComponents{2024, 3, 20, 6, 30, 0}},
        {-0.25, DateComponents{2024, 3, 20, -1, 45, 0}},
        {12.0 + 34.0 / 60 + 56.5 / 3600, DateComponents{2024, 3, 20, 12, 34, 56}},
        {24.5, DateComponents{2024, 3, 20, 24, 30, 0}},
        {0.0, std::nullopt},
        {-0.0, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {-std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<double>::denorm_min(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(timeComponents(c.hours, day), c.expected) << "hours " << c.hours;

    // Hour −1 minute 45 is 23:45 of the previous day.
    EXPECT_EQ(utcGregorianCalendar().date(*timeComponents(-0.25, day)), utc(2024, 3, 19, 23, 45));
}

struct RoundingCase {
    double instant;
    Rounding rounding;
    double expected;
};

TEST(RoundedMinute, NearestUpAndNone)
{
    // Nearest sends 30 s and above to the next minute and carries over day and year ends; up adds
    // a minute for any whole second from 1 on; none cuts the seconds. Before 1970 the cut still
    // goes down, to 23:59:59.
    const RoundingCase cases[] = {
        {utc(2024, 3, 20, 12, 34, 30), Rounding::nearest, utc(2024, 3, 20, 12, 35)},
        {utc(2024, 3, 20, 12, 34, 29.9), Rounding::nearest, utc(2024, 3, 20, 12, 34)},
        {utc(2024, 3, 20, 12, 34, 29), Rounding::nearest, utc(2024, 3, 20, 12, 34)},
        {utc(2024, 3, 20, 12, 58, 30), Rounding::nearest, utc(2024, 3, 20, 12, 59)},
        {utc(2024, 3, 20, 12, 58, 29), Rounding::nearest, utc(2024, 3, 20, 12, 58)},
        {utc(2024, 3, 20, 23, 59, 45), Rounding::nearest, utc(2024, 3, 21, 0, 0)},
        {utc(2024, 12, 31, 23, 59, 30), Rounding::nearest, utc(2025, 1, 1, 0, 0)},
        {utc(2024, 3, 20, 12, 34, 1), Rounding::up, utc(2024, 3, 20, 12, 35)},
        {utc(2024, 3, 20, 12, 34, 0), Rounding::up, utc(2024, 3, 20, 12, 34)},
        {utc(2024, 3, 20, 12, 34, 0.5), Rounding::up, utc(2024, 3, 20, 12, 34)},  // fractions are dropped first
        {utc(2024, 3, 20, 12, 58, 1), Rounding::up, utc(2024, 3, 20, 12, 59)},
        {utc(2024, 3, 20, 12, 34, 29.9), Rounding::none, utc(2024, 3, 20, 12, 34, 29)},
        {utc(2024, 3, 20, 12, 34, 0), Rounding::none, utc(2024, 3, 20, 12, 34)},
        {utc(1969, 12, 31, 23, 59, 59.5), Rounding::none, utc(1969, 12, 31, 23, 59, 59)},
        {utc(1969, 12, 31, 23, 59, 30.5), Rounding::nearest, utc(1970, 1, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(roundedMinute(c.instant, c.rounding)), text(c.expected))
            << text(c.instant) << " " << rawValue(c.rounding);
    }
    // Beyond the calendar the instant comes back unchanged.
    EXPECT_EQ(roundedMinute(1e300, Rounding::nearest), 1e300);
}

TEST(RoundedMinute, EverySecondOfAMinute)
{
    // minute + round(second / 60), halves away from zero, and minute + ceil(second / 60), after and before 1970.
    for (double minuteStart : {utc(2024, 3, 20, 12, 34), utc(1969, 7, 20, 20, 17), utc(-4000, 1, 1)}) {
        for (int second = 0; second < 60; ++second) {
            // The 0.75 s makes each instant lie inside its second, and it is dropped before
            // rounding: 29.75 s counts as 29 and rounds down.
            const double t = minuteStart + second + 0.75;
            EXPECT_EQ(roundedMinute(t, Rounding::nearest), minuteStart + 60 * std::round(second / 60.0)) << second;
            // Up rounding keeps only second 0 in its minute; seconds 1 to 59 go to the next
            // minute.
            EXPECT_EQ(roundedMinute(t, Rounding::up), minuteStart + 60 * std::ceil(second / 60.0)) << second;
            EXPECT_EQ(roundedMinute(t, Rounding::none), minuteStart + second) << second;
        }
    }
}

// ---- Solar time ---------------------------------------------------------------------------------------------

TEST(SolarTime, DayInNewYork)
{
    // The location is {latitude, longitude} with west longitudes negative; make returns an empty
    // result when the day has no sunrise or sunset.
    const auto solar = SolarTime::make(DateComponents::civil(2024, 3, 20), {40.7128, -74.0060});
    ASSERT_TRUE(solar);
    // The stored date has hour and minute set to 0 and no second.
    EXPECT_EQ(solar->date, (DateComponents{2024, 3, 20, 0, 0, std::nullopt}));
    const UTCCalendar& calendar = utcGregorianCalendar();
    // The almanac of the day: sunrise 06:59, solar noon 13:03:30, sunset 19:09 EDT (UTC−4).
    EXPECT_NEAR(*calendar.date(solar->sunrise), utc(2024, 3, 20, 10, 59, 30), 60);
    EXPECT_NEAR(*calendar.date(solar->transit), utc(2024, 3, 20, 17, 3, 30), 60);
    EXPECT_NEAR(*calendar.date(solar->sunset), utc(2024, 3, 20, 23, 9, 30), 60);
    EXPECT_GE(solar->approxTransit, 0);
    EXPECT_LT(solar->approxTransit, 1);
    // The previous, current and next coordinates are taken at 00:00 UT of 19, 20 and 21 March.
    EXPECT_EQ(solar->prevSolar, solarCoordinates(julianDay(2024, 3, 19, 0.0)));
    EXPECT_EQ(solar->solar, solarCoordinates(julianDay(2024, 3, 20, 0.0)));
    EXPECT_EQ(solar->nextSolar, solarCoordinates(julianDay(2024, 3, 21, 0.0)));
    // Hour and minute are set to zero whatever the components held.
    const auto fromNoon = SolarTime::make({2024, 3, 20, 15, 30, std::nullopt}, {40.7128, -74.0060});
    ASSERT_TRUE(fromNoon);
    // A time of day in the input does not move the day's events.
    EXPECT_EQ(fromNoon->transit, solar->transit);
}

TEST(SolarTime, NoSunriseAtEightyNorthInLateJuneNorInDecember)
{
    // At 80° N the sun stays up in late June and stays down in late December, so make gives
    // nothing on both days.
    EXPECT_FALSE(SolarTime::make(DateComponents::civil(2024, 6, 25), {80, 10}));
    EXPECT_FALSE(SolarTime::make(DateComponents::civil(2024, 12, 20), {80, 10}));
    EXPECT_TRUE(SolarTime::make(DateComponents::civil(2024, 3, 20), {80, 10}));
}

TEST(SolarTime, AfternoonAndHourAngles)
{
    const auto solar = SolarTime::make(DateComponents::civil(2024, 3, 20), {40.7128, -74.0060});
    ASSERT_TRUE(solar);
    const UTCCalendar& calendar = utcGregorianCalendar();
    const double transit = *calendar.date(solar->transit);
    // afternoon takes the shadow length factor; 1 gives the earlier time and 2 a time more than
    // half an hour later.
    const double shafi = *calendar.date(*solar->afternoon(1));
    const double hanafi = *calendar.date(*solar->afternoon(2));
    EXPECT_GT(shafi, transit);
    EXPECT_GT(hanafi, shafi + 30 * 60);
    // An hour angle before the transit at the sunrise altitude is the sunrise.
    EXPECT_EQ(*solar->hourAngle(sunriseAltitude, false), solar->sunrise);
    EXPECT_EQ(*solar->hourAngle(sunriseAltitude, true), solar->sunset);
    // The sun never climbs to 80° at New York in March.
    EXPECT_FALSE(solar->hourAngle(80, true));
}
