#include "AstronomyTestSupport.h"

#include "astronomy/SeasonalTwilight.h"

#include <gtest/gtest.h>

using namespace PrayerAstronomy;

namespace {

// Anchors that make every segment easy to read: a = 0, b = 91, c = 137, d = 183 minutes, so the curve equals
// the seasonal day n up to its peak and falls back symmetrically.
double minutesOn(int dayOfYear, int year, double latitude)
{
    return seasonAdjustedTwilightMinutes(dayOfYear, year, latitude, 0, 91, 137, 183);
}

}  // namespace

TEST(SeasonalTwilight, SeasonalDayInTheNorth)
{
    struct Row {
        int dayOfYear, year;
        double expectedN;
    };
    const Row rows[] = {
        {356, 2024, 0},   // 21 December of a leap year: 356 + 10 = 366 wraps to 0
        {355, 2023, 0},   // 21 December 2023
        {366, 2024, 10},  // 31 December of a leap year
        {365, 2023, 10},
        {1, 2023, 11},
        {81, 2023, 91},   // n = 91: exactly b
        {173, 2023, 183}, // n = 183: exactly d (summer solstice)
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(minutesOn(row.dayOfYear, row.year, 40), std::min(row.expectedN, 366 - row.expectedN))
            << row.dayOfYear << "/" << row.year;
    }
    // Latitude 0 counts as north.
    EXPECT_EQ(minutesOn(356, 2024, 0), 0);
    EXPECT_EQ(minutesOn(356, 2024, -0.0), 0);
}

TEST(SeasonalTwilight, SeasonalDayInTheSouth)
{
    // 21 June 2023 (day 172) gives n = 0; in a leap year 21 June is day 173 and the shift is 173.
    EXPECT_EQ(minutesOn(172, 2023, -33), 0);
    EXPECT_EQ(minutesOn(173, 2024, -33), 0);
    // 1 January 2023: n = 1 − 172 + 365 = 194, on the falling segment d → c: 183 + (137 − 183)/46 × 11.
    EXPECT_DOUBLE_EQ(minutesOn(1, 2023, -33), 183 + (137.0 - 183) / 46 * 11);
    // Latitude −0.0001 takes the southern day: day 172 of 2023 is n = 0 there, n = 182 in the north.
    EXPECT_NE(minutesOn(172, 2023, -0.0001), minutesOn(172, 2023, 0));
    EXPECT_EQ(minutesOn(172, 2023, -0.0001), 0);
}

TEST(SeasonalTwilight, PiecewiseCurveThroughTheAnchors)
{
    const double a = 10, b = 20, c = 40, d = 80;
    auto at = [&](int n) {
        // Day of year with n = dayOfYear + 10 in a common year (valid for n from 11 to 364).
        return seasonAdjustedTwilightMinutes(n - 10, 2023, 30, a, b, c, d);
    };
    EXPECT_DOUBLE_EQ(at(91), b);
    EXPECT_DOUBLE_EQ(at(137), c);
    EXPECT_DOUBLE_EQ(at(183), d);
    EXPECT_DOUBLE_EQ(at(229), c);
    EXPECT_DOUBLE_EQ(at(275), b);
    EXPECT_EQ(at(90), a + (b - a) / 91 * 90);
    EXPECT_EQ(at(136), b + (c - b) / 46 * 45);
    EXPECT_EQ(at(182), c + (d - c) / 46 * 45);
    EXPECT_EQ(at(228), d + (c - d) / 46 * 45);
    EXPECT_EQ(at(274), c + (b - c) / 46 * 45);
    EXPECT_EQ(at(300), b + (a - b) / 91 * 25);
    EXPECT_EQ(seasonAdjustedTwilightMinutes(355, 2023, 30, a, b, c, d), a);  // n = 0
}

TEST(SeasonalTwilight, AtTheEquatorEveryAnchorIsTheBase)
{
    const double sunrise = astronomy_test::utc(2024, 3, 20, 6, 0, 0);
    const double sunset = astronomy_test::utc(2024, 3, 20, 18, 0, 0);
    for (int day = 1; day <= 366; day += 13) {
        EXPECT_EQ(seasonAdjustedMorningTwilight(0, day, 2024, sunrise), sunrise - 4500) << day;
        EXPECT_EQ(seasonAdjustedEveningTwilight(0, day, 2024, sunset, Shafaq::general), sunset + 4500) << day;
        EXPECT_EQ(seasonAdjustedEveningTwilight(0, day, 2024, sunset, Shafaq::abyad), sunset + 4500) << day;
        EXPECT_EQ(seasonAdjustedEveningTwilight(0, day, 2024, sunset, Shafaq::ahmer), sunset + 3720) << day;
    }
}

TEST(SeasonalTwilight, MorningAnchorsAtFiftyFiveNorth)
{
    const double sunrise = astronomy_test::utc(2023, 6, 1, 4, 0, 0);
    // n = 0 (21 December), 91, 137, 183 in 2023: days 355, 81, 127, 173.
    struct Row {
        int dayOfYear;
        double minutes;
    };
    const Row rows[] = {{355, 103.65}, {81, 94.44}, {127, 107.74}, {173, 123.1}};
    for (const Row& row : rows) {
        const double bound = seasonAdjustedMorningTwilight(55, row.dayOfYear, 2023, sunrise);
        EXPECT_EQ(bound, sunrise - std::round(60 * row.minutes)) << row.dayOfYear;
        EXPECT_NEAR(seasonAdjustedTwilightMinutes(row.dayOfYear, 2023, 55, 75 + 28.65 / 55 * 55,
                                                  75 + 19.44 / 55 * 55, 75 + 32.74 / 55 * 55, 75 + 48.1 / 55 * 55),
                    row.minutes, 1e-9);
    }
}

TEST(SeasonalTwilight, EveningCurvesRoundToWholeSeconds)
{
    const double sunset = astronomy_test::utc(2023, 1, 15, 16, 0, 0);
    for (Shafaq shafaq : allCases<Shafaq>) {
        for (double latitude : {-50.0, -10.0, 0.0, 21.4, 33.3, 51.5, 55.0}) {
            for (int day = 1; day <= 365; day += 7) {
                const double isha = seasonAdjustedEveningTwilight(latitude, day, 2023, sunset, shafaq);
                EXPECT_EQ(isha, std::round(isha));
                EXPECT_GT(isha - sunset, 50 * 60.0);
                EXPECT_LT(isha - sunset, 160 * 60.0);
            }
        }
    }
    // Abyad at 55° on its summer peak: 75 + 81.84 = 156.84 minutes.
    EXPECT_EQ(seasonAdjustedEveningTwilight(55, 173, 2023, sunset, Shafaq::abyad), sunset + std::round(60 * 156.84));
    // Ahmer at 55° on n = 91: 62 − 7.16 = 54.84 minutes.
    EXPECT_EQ(seasonAdjustedEveningTwilight(55, 81, 2023, sunset, Shafaq::ahmer), sunset + std::round(60 * 54.84));
}
