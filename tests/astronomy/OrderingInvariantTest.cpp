#include "AstronomyTestSupport.h"

#include "astronomy/PrayerTimes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

using namespace PrayerAstronomy;
using namespace std::chrono;
using astronomy_test::text;

// Over a grid of places, dates and every method but `other`, with both madhabs and the high-latitude rules,
// the prayers come in their order: fajr < sunrise < dhuhr < asr < maghrib < isha. One exception: tehran's
// angle-based Maghrib only has to come before the unrounded Isha, so near 60° N in summer the two can round
// into the same minute (see PrayerTimes.TehranMaghribAndIshaCanShareAMinute); there maghrib ≤ isha.
TEST(PrayerTimesOrdering, HoldsOverAGridOfPlacesDatesAndMethods)
{
    const double latitudes[] = {-55, -45, -33.9, -20, -6, 0, 6, 21.4, 33.3, 40.7, 48, 51.5, 55, 59.9};
    const double longitudes[] = {-122.4, -3.7, 39.8, 151.2};
    const std::pair<Madhab, std::optional<HighLatitudeRule>> variants[] = {
        {Madhab::shafi, std::nullopt},
        {Madhab::hanafi, std::nullopt},
        {Madhab::shafi, HighLatitudeRule::middleOfTheNight},
        {Madhab::hanafi, HighLatitudeRule::seventhOfTheNight},
        {Madhab::shafi, HighLatitudeRule::twilightAngle},
    };
    int checked = 0;
    int tehranShared = 0;
    for (CalculationMethod method : allCases<CalculationMethod>) {
        if (method == CalculationMethod::other) continue;
        for (const auto& [madhab, rule] : variants) {
            CalculationParameters p = parameters(method);
            p.madhab = madhab;
            p.highLatitudeRule = rule;
            for (double latitude : latitudes) {
                for (double longitude : longitudes) {
                    for (sys_days d = sys_days{2024y / January / 1}; d < sys_days{2025y / January / 1}; d += days{13}) {
                        const auto times = PrayerTimes::make({latitude, longitude}, year_month_day{d}, p);
                        ASSERT_TRUE(times) << latitude << " " << longitude;
                        for (std::size_t i = 1; i < allCases<Prayer>.size(); ++i) {
                            const Prayer earlier = allCases<Prayer>[i - 1];
                            const Prayer later = allCases<Prayer>[i];
                            if (method == CalculationMethod::tehran && later == Prayer::isha
                                && times->time(earlier) == times->time(later)) {
                                ++tehranShared;
                                continue;
                            }
                            ASSERT_LT(times->time(earlier), times->time(later))
                                << rawValue(method) << " madhab " << rawValue(madhab) << " rule "
                                << (rule ? rawValue(*rule) : "automatic") << " at " << latitude << ", " << longitude
                                << " on " << text(double(d.time_since_epoch().count()) * 86400) << ": "
                                << astronomy_test::name(earlier) << " " << text(times->time(earlier)) << ", "
                                << astronomy_test::name(later) << " " << text(times->time(later));
                        }
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_EQ(checked, 12 * 5 * 14 * 4 * 29);
    EXPECT_LT(tehranShared, 10);
}

// Where solar noon falls near 00:00 UTC, two consecutive dates can hold the same solar day or skip one; the night
// after a sunset still ends at the next sunrise. For places by the date line, every day of a year and every
// method but `other`: the prayers keep their order, and each one's time of day moves by at most a few minutes
// a day (but tehran's Maghrib, which far north falls back from its angle to sunset when the bounded Isha comes
// first). At Beringovsky the night's portions bound Fajr and Isha from spring to late summer, on days that dates
// both repeat and skip.
TEST(PrayerTimesOrdering, HoldsEveryDayOfAYearByTheDateLine)
{
    struct Place {
        const char* name;
        Coordinates coordinates;
    };
    const Place places[] = {
        {"Suva", {-18.1416, 178.4419}},  {"Apia", {-13.8333, -171.7667}},    {"Tongatapu", {-21.1394, -175.2049}},
        {"Chatham", {-43.9535, -176.5597}}, {"Midway", {28.2072, -177.3735}}, {"Adak", {51.88, -176.6581}},
        {"Kiritimati", {1.8721, -157.4278}}, {"Beringovsky", {63.0600, 179.3100}},
    };
    constexpr double day = 86400;
    constexpr double mostMovement = 5 * 60;
    double largestMovement = 0;
    for (CalculationMethod method : allCases<CalculationMethod>) {
        if (method == CalculationMethod::other) continue;
        for (const Place& place : places) {
            std::optional<PrayerTimes> previous;
            for (sys_days d = sys_days{2026y / January / 1}; d < sys_days{2027y / January / 1}; d += days{1}) {
                const auto times = PrayerTimes::make(place.coordinates, year_month_day{d}, parameters(method));
                ASSERT_TRUE(times) << place.name;
                const auto where = [&](Prayer prayer) {
                    return std::string(rawValue(method)) + " at " + place.name + " on "
                           + text(double(d.time_since_epoch().count()) * day) + ": " + astronomy_test::name(prayer)
                           + " " + text(times->time(prayer));
                };
                for (std::size_t i = 1; i < allCases<Prayer>.size(); ++i) {
                    const Prayer earlier = allCases<Prayer>[i - 1];
                    const Prayer later = allCases<Prayer>[i];
                    ASSERT_LT(times->time(earlier), times->time(later)) << where(later) << " after " << where(earlier);
                }
                for (Prayer prayer : allCases<Prayer>) {
                    if (!previous) break;
                    if (method == CalculationMethod::tehran && prayer == Prayer::maghrib) continue;
                    // Over the solar days between the two dates: none, one, or two where one was skipped.
                    const double change = times->time(prayer) - previous->time(prayer);
                    const double solarDays = std::round(change / day);
                    const double movement = std::abs(change - day * solarDays) / std::max(solarDays, 1.0);
                    largestMovement = std::max(largestMovement, movement);
                    ASSERT_LE(movement, mostMovement) << where(prayer) << ", the day before "
                                                      << text(previous->time(prayer));
                }
                previous = times;
            }
        }
    }
    std::cout << "[ date line ] largest change of a time of day in a day: " << largestMovement
              << " s\n";
}
