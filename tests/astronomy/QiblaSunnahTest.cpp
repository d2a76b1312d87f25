/*
 * Checks the Qibla bearing against reference city values and its range, and the Sunnah night
 * divisions built from a Maghrib and the following Fajr. ofNight takes the two instants directly,
 * while make takes one day's PrayerTimes, computes the next day's Fajr itself and rounds to the
 * nearest minute whatever the method's rounding; it gives nothing when the next day has no times.
 */
#include "AstronomyTestSupport.h"

#include "astronomy/Qibla.h"
#include "astronomy/SunnahTimes.h"

#include <gtest/gtest.h>

using namespace PrayerAstronomy;
using astronomy_test::text;
using astronomy_test::utc;

TEST(Qibla, DirectionFromCities)
{
    struct Row {
        const char* city;
        Coordinates where;
        double direction;
    };
    const Row rows[] = {
        {"New York", {40.7128, -74.0059}, 58.48},
        {"London", {51.5074, -0.1278}, 118.99},
        {"Sydney", {-33.8688, 151.2093}, 277.50},
        {"Jakarta", {-6.2088, 106.8456}, 295.15},
        {"Cairo", {30.0444, 31.2357}, 136.14},
    };
    // A tolerance of 0.01° against reference bearings.
    for (const Row& row : rows) EXPECT_NEAR(Qibla(row.where).direction, row.direction, 0.01) << row.city;
}

TEST(Qibla, DueNorthOfTheKaabaIsSouthAndTheRangeIsHalfOpen)
{
    // On the Kaaba's meridian and north of it, the bearing is due south, 180°.
    for (double latitude : {30.0, 45.0, 60.0, 89.0}) {
        EXPECT_NEAR(Qibla({latitude, kaaba.longitude}).direction, 180, 1e-9) << latitude;
    }
    // On the equator at the same longitude the Kaaba lies due north, so the bearing is 0.
    EXPECT_NEAR(Qibla({0, kaaba.longitude}).direction, 0, 1e-9);  // due south: north
    // Over a grid of latitudes and longitudes, every bearing falls in [0, 360), never at 360.
    for (double latitude = -80; latitude <= 80; latitude += 7.3) {
        for (double longitude = -180; longitude <= 180; longitude += 11.1) {
            const double direction = Qibla({latitude, longitude}).direction;
            EXPECT_GE(direction, 0);
            EXPECT_LT(direction, 360);
        }
    }
}

TEST(SunnahTimes, NightThirdsRoundToTheNearestMinute)
{
    struct Row {
        double maghrib, fajr, middle, lastThird;
    };
    const Row rows[] = {
        // 18:00 to 05:00: the middle at 23:30, the last third from 01:20.
        {utc(2024, 3, 20, 18, 0), utc(2024, 3, 21, 5, 0), utc(2024, 3, 20, 23, 30), utc(2024, 3, 21, 1, 20)},
        // 18:00 to 05:01: 23:30:30 rounds to 23:31, 01:20:40 to 01:21.
        {utc(2024, 3, 20, 18, 0), utc(2024, 3, 21, 5, 1), utc(2024, 3, 20, 23, 31), utc(2024, 3, 21, 1, 21)},
    };
    for (const Row& row : rows) {
        // The middle is halfway from Maghrib to Fajr and the last third starts two thirds of the
        // way: for 11 hours that is 5h30 and 7h20 after 18:00.
        const SunnahTimes sunnah = SunnahTimes::ofNight(row.maghrib, row.fajr);
        EXPECT_EQ(text(sunnah.middleOfTheNight), text(row.middle));
        EXPECT_EQ(text(sunnah.lastThirdOfTheNight), text(row.lastThird));
    }
}

TEST(SunnahTimes, FromTheNextDaysFajrWhateverTheParametersRounding)
{
    const Coordinates newYork{40.7128, -74.0060};
    // Singapore rounds prayer times up, while the Sunnah times are still rounded to the nearest
    // minute.
    CalculationParameters p = parameters(CalculationMethod::singapore);  // rounds up
    const auto today = PrayerTimes::make(newYork, 2024, 3, 20, p);
    const auto tomorrow = PrayerTimes::make(newYork, 2024, 3, 21, p);
    ASSERT_TRUE(today && tomorrow);
    const auto sunnah = SunnahTimes::make(*today);
    ASSERT_TRUE(sunnah);
    // The night spans today's Maghrib to tomorrow's Fajr, both already rounded by the method.
    const double night = tomorrow->fajr() - today->maghrib();
    EXPECT_EQ(sunnah->middleOfTheNight, roundedMinute(today->maghrib() + night / 2, Rounding::nearest));
    EXPECT_EQ(sunnah->lastThirdOfTheNight, roundedMinute(today->maghrib() + night * (2.0 / 3.0), Rounding::nearest));
    // Both divisions lie strictly inside the night, in order.
    EXPECT_LT(today->maghrib(), sunnah->middleOfTheNight);
    EXPECT_LT(sunnah->middleOfTheNight, sunnah->lastThirdOfTheNight);
    EXPECT_LT(sunnah->lastThirdOfTheNight, tomorrow->fajr());

    // The New York night of 20 March 2024 with the Muslim World League method.
    const auto mwl = PrayerTimes::make(newYork, 2024, 3, 20, parameters(CalculationMethod::muslimWorldLeague));
    // The Muslim World League times for this date are taken as existing.
    const auto mwlSunnah = SunnahTimes::make(*mwl);
    ASSERT_TRUE(mwlSunnah);
    EXPECT_EQ(text(mwlSunnah->middleOfTheNight), text(utc(2024, 3, 21, 4, 17)));
    EXPECT_EQ(text(mwlSunnah->lastThirdOfTheNight), text(utc(2024, 3, 21, 6, 0)));
}

TEST(SunnahTimes, AcrossTheEndOfTheYear)
{
    // Tomorrow falls in the next year, so make must find the next day's Fajr across the year
    // boundary.
    const auto today = PrayerTimes::make({21.4225, 39.8262}, 2024, 12, 31, parameters(CalculationMethod::ummAlQura));
    const auto tomorrow = PrayerTimes::make({21.4225, 39.8262}, 2025, 1, 1, parameters(CalculationMethod::ummAlQura));
    ASSERT_TRUE(today && tomorrow);
    const auto sunnah = SunnahTimes::make(*today);
    ASSERT_TRUE(sunnah);
    EXPECT_EQ(sunnah->middleOfTheNight,
              roundedMinute(today->maghrib() + (tomorrow->fajr() - today->maghrib()) / 2, Rounding::nearest));
}

TEST(SunnahTimes, NothingWhenTomorrowHasNoTimes)
{
    // Tromsø: find the last day with times before the midnight sun; its night has no Sunnah times.
    const Coordinates tromso{69.65, 18.96};
    const CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    bool found = false;
    // Searches May for the last day whose following day has no prayer times.
    for (int day = 1; day <= 31 && !found; ++day) {
        const auto today = PrayerTimes::make(tromso, 2024, 5, day, p);
        const auto tomorrow = PrayerTimes::make(tromso, 2024, 5, day + 1, p);
        if (today && !tomorrow) {
            found = true;
            // Without tomorrow's Fajr the night has no end, so there are no Sunnah times.
            EXPECT_FALSE(SunnahTimes::make(*today));
        }
    }
    // Guards against a search that finds no such day.
    EXPECT_TRUE(found);
}
