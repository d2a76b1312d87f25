#include "AstronomyTestSupport.h"

#include "astronomy/PrayerTimes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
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
