// The module's raw times against the independent solar model in reference/: wherever no bound or minute
// adjustment applies, they agree within a minute. Crossings where the sun's altitude changes by less than
// 4° an hour are left out: there the module's one-step correction of the hour angle (by design) and any
// model's time are ill-conditioned, and the gap grows to minutes at high latitudes near the twilight limit.

#include "AstronomyTestSupport.h"
#include "reference/SolarReference.h"

#include "astronomy/PrayerTimes.h"
#include "astronomy/SeasonalTwilight.h"
#include "astronomy/SolarTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace PrayerAstronomy;
using namespace std::chrono;
using astronomy_test::text;

namespace {

// A site given by name and coordinates in degrees, south and west negative as the table shows; the
// same latitude and longitude go to both the module and the reference model.
struct Place {
    const char* name;
    double latitude;
    double longitude;
};

// Eighteen sites, from Auckland at about 37° S to Anchorage at about 61° N, spread over both
// hemispheres of longitude, so that slow high-latitude crossings and tropical ones are both
// sampled.
const Place places[] = {
    {"Quito", -0.18, -78.47},       {"Singapore", 1.35, 103.82},    {"Jakarta", -6.21, 106.85},
    {"Mecca", 21.42, 39.83},        {"Honolulu", 21.31, -157.86},   {"Karachi", 24.86, 67.0},
    {"Cairo", 30.04, 31.24},        {"Sydney", -33.87, 151.21},     {"Cape Town", -33.92, 18.42},
    {"Buenos Aires", -34.6, -58.38}, {"Tehran", 35.69, 51.39},      {"Madrid", 40.42, -3.70},
    {"New York", 40.71, -74.01},    {"Auckland", -36.85, 174.76},   {"London", 51.51, -0.13},
    {"Edmonton", 53.55, -113.49},   {"Oslo", 59.91, 10.75},         {"Anchorage", 61.22, -149.9},
};

// Every eleventh day of 2024 from 3 January gives 34 dates (offsets 0 to 363), and four far dates
// bring the list to 38; every place and method is checked on each of them.
std::vector<year_month_day> dates()
{
    std::vector<year_month_day> result;
    for (sys_days d = sys_days{2024y / January / 3}; d < sys_days{2025y / January / 1}; d += days{11}) {
        result.emplace_back(d);
    }
    for (auto d : {1990y / July / 4, 2000y / January / 1, 2035y / November / 11, 2050y / June / 21}) {
        result.push_back(d);
    }
    return result;
}

// Seconds since the system-clock epoch at 00:00 UTC of the date, so that 1970-01-02 gives 86400;
// reference minutes are added to this to make instants comparable with the module's.
double midnight(year_month_day date) { return double(sys_days{date}.time_since_epoch().count()) * 86400; }

// An empty module time stays empty; otherwise the components become seconds through the module's
// UTC Gregorian calendar, the same scale as midnight().
std::optional<double> instantOf(const std::optional<DateComponents>& c)
{
    if (!c) return std::nullopt;
    return utcGregorianCalendar().date(*c);
}

// Collects differences in seconds, fails beyond the tolerance and prints the largest.
class Differences {
public:
    // The label names the quantity in each failure message and in the summary line.
    explicit Differences(std::string what) : what_(std::move(what)) {}
    // The summary is printed when the accumulator leaves scope, after all its comparisons; the
    // place is shown only if at least one time was compared.
    ~Differences()
    {
        std::cout << "[ cross-check ] " << what_ << ": " << count_ << " times, largest difference " << largest_
                  << " s" << (count_ ? " (" + where_ + ")" : std::string()) << "\n";
    }

    // Every call counts, even one that fails, so count() also says how many comparisons the
    // tolerance covered.
    void add(double module, double reference, const std::string& where)
    {
        const double difference = std::abs(module - reference);
        ++count_;
        // Strict comparison: on a tie, the first place to reach the largest difference is the one
        // reported.
        if (difference > largest_) {
            largest_ = difference;
            where_ = where;
        }
        // A non-fatal check, so one bad time neither stops the loops nor hides the others'
        // differences.
        EXPECT_LE(difference, 60.0) << what_ << " at " << where << ": module " << text(module) << ", reference "
                                    << text(reference);
    }

    // The tests use this to demand a minimum number of comparisons, so that filtering cannot
    // quietly leave almost nothing checked.
    int count() const { return count_; }

private:
    std::string what_;
    int count_ = 0;
    double largest_ = 0;
    std::string where_;
};

// Month and day are not zero-padded; 3 January 2024 at Quito reads "Quito 2024-1-3".
std::string label(const Place& place, year_month_day date)
{
    return std::string(place.name) + " " + std::to_string(int(date.year())) + "-" +
           std::to_string(unsigned(date.month())) + "-" + std::to_string(unsigned(date.day()));
}

// The altitude rate, in degrees per hour, below which a reference crossing is not compared.
constexpr double slowestComparedDegreesPerHour = 4;

// The reference crossing as an instant, when the sun crosses fast enough to compare.
std::optional<double> referenceInstant(year_month_day date, const Place& place, double altitude, bool afternoon)
{
    // The afternoon flag selects the setting crossing; false selects the rising one.
    const auto crossing = reference::altitudeCrossing(date, place.latitude, place.longitude, altitude, afternoon);
    // Empty both when the sun never reaches the altitude that day and when it passes too slowly to
    // compare.
    if (!crossing || crossing->degreesPerHour < slowestComparedDegreesPerHour) return std::nullopt;
    // The reference gives minutes after 00:00 UTC; 360.5 minutes becomes midnight plus 21630 s.
    return midnight(date) + 60 * crossing->minutes;
}

}  // namespace

TEST(CrossCheck, SolarEventsAgreeWithTheReferenceModel)
{
    // Four separate accumulators, so each kind of event has its own largest difference; their
    // summaries print in reverse order as the test ends.
    Differences transit("transit"), rise("sunrise and sunset"), twilight("twilight depressions"), asr("Asr");
    for (const Place& place : places) {
        for (year_month_day date : dates()) {
            const std::string where = label(place, date);
            const auto solar = SolarTime::make(DateComponents::civil(date), {place.latitude, place.longitude});
            // Fatal: without a SolarTime there is nothing to compare for that date.
            ASSERT_TRUE(solar) << where;
            const double day = midnight(date);

            // Transit is compared on every date, with no rate filter, since it depends on no
            // altitude.
            transit.add(*instantOf(solar->transit), day + 60 * reference::transitMinutes(date, place.longitude), where);

            for (bool afternoon : {false, true}) {
                // Sunrise and sunset use the altitude −50′; a slow or missing reference crossing
                // skips the comparison and is not counted.
                if (const auto expected = referenceInstant(date, place, -50.0 / 60, afternoon)) {
                    rise.add(*instantOf(afternoon ? solar->sunset : solar->sunrise), *expected, where);
                }
                // Depressions from the shallow 4.5° to 19.5°, passed to hourAngle as negative
                // altitudes.
                for (double depression : {4.5, 12.0, 15.0, 17.0, 18.0, 19.5}) {
                    const auto expected = referenceInstant(date, place, -depression, afternoon);
                    if (!expected) continue;
                    const auto module = instantOf(solar->hourAngle(-depression, afternoon));
                    // Where the reference finds a fast enough crossing, the module must also have
                    // one; a missing module time fails fatally here.
                    ASSERT_TRUE(module) << where << " depression " << depression;
                    twilight.add(*module, *expected, where + " depression " + std::to_string(depression));
                }
            }

            // Asr's altitude is defined with the declination at 00:00 UT of the date.
            const double declination = reference::sunAt(reference::julianDayAtMidnight(date)).declination;
            // Shadow factors 1 and 2 each give an afternoon altitude from the latitude and that
            // midnight declination; only the afternoon crossing is compared.
            for (double shadow : {1.0, 2.0}) {
                const double altitude = reference::shadowAltitude(place.latitude, declination, shadow);
                if (const auto expected = referenceInstant(date, place, altitude, true)) {
                    asr.add(*instantOf(solar->afternoon(shadow)), *expected, where);
                }
            }
        }
    }
    // These minimum counts fail the test if the rate filter ever drops most comparisons.
    EXPECT_GT(twilight.count(), 1000);
    EXPECT_GT(asr.count(), 500);
}

// The six prayer times of every method without minute adjustments or rounding, where no high-latitude bound or
// seasonal curve decides Fajr or Isha.
TEST(CrossCheck, RawPrayerTimesAgreeWhereNoBoundApplies)
{
    Differences prayers("raw prayer times");
    // Counts Fajr and Isha left out, whether a bound decided them or the reference crossing was
    // missing or slow.
    int boundedSkipped = 0;
    for (CalculationMethod method : allCases<CalculationMethod>) {
        // The `other` method is skipped here.
        if (method == CalculationMethod::other) continue;
        const CalculationParameters p = astronomy_test::rawParameters(method);
        for (const Place& place : places) {
            const Coordinates where{place.latitude, place.longitude};
            for (year_month_day date : dates()) {
                const std::string at = std::string(rawValue(method)) + " " + label(place, date);
                const auto times = PrayerTimes::make(where, date, p);
                ASSERT_TRUE(times) << at;
                const double day = midnight(date);
                // The next date supplies the next sunrise, which ends the night after this date's
                // sunset.
                const year_month_day next{sys_days{date} + days{1}};
                auto ref = [&](double altitude, bool afternoon) {
                    return referenceInstant(date, place, altitude, afternoon);
                };
                const auto sunrise = ref(-50.0 / 60, false);
                const auto sunset = ref(-50.0 / 60, true);
                const auto nextSunrise = referenceInstant(next, place, -50.0 / 60, false);
                // A whole date is skipped unless all three horizon crossings exist and are fast
                // enough, since the night length and every bound rest on them.
                if (!sunrise || !sunset || !nextSunrise) continue;
                // Night length in seconds, from this sunset to the next sunrise.
                const double night = *nextSunrise - *sunset;
                const int dayOfYear = *utcGregorianCalendar().ordinalDayOfYear(day);
                const int year = int(date.year());
                // The portions follow the rule recommended for the place, not the method's own
                // setting.
                const NightPortions portions = p.nightPortions(recommendedHighLatitudeRule(where));
                const bool moonsighting = method == CalculationMethod::moonsightingCommittee;

                prayers.add(times->sunrise(), *sunrise, at + " sunrise");
                prayers.add(times->dhuhr(), day + 60 * reference::transitMinutes(date, place.longitude), at + " dhuhr");
                const double declination = reference::sunAt(reference::julianDayAtMidnight(date)).declination;
                // Asr uses shadow factor 1 only, at the altitude from the declination at 00:00 UT.
                const auto asr = ref(reference::shadowAltitude(place.latitude, declination, 1), true);
                if (asr) prayers.add(times->asr(), *asr, at + " asr");

                // A bound is "not applying" when the angle-based time clears it by two minutes.
                constexpr double margin = 120;
                const auto fajr = ref(-p.fajrAngle, false);
                // With a night of 8 h (28800 s) and a Fajr portion of 1/7, the bound would be
                // sunrise − 4114 s; the reference Fajr is compared only if it falls more than 120
                // s after that.
                const double fajrBound =
                    moonsighting ? seasonAdjustedMorningTwilight(place.latitude, dayOfYear, year, *sunrise)
                                 : *sunrise - night * portions.fajr;
                // For moonsightingCommittee at 55° and above, Fajr is never compared.
                if (fajr && *fajr > fajrBound + margin && !(moonsighting && place.latitude >= 55)) {
                    prayers.add(times->fajr(), *fajr, at + " fajr");
                } else {
                    ++boundedSkipped;
                }

                std::optional<double> isha;
                // A fixed interval needs no bound check: 90 minutes gives sunset + 5400 s.
                if (p.ishaInterval > 0) {
                    isha = *sunset + 60.0 * p.ishaInterval;
                } else {
                    const auto angle = ref(-p.ishaAngle, true);
                    const double ishaBound =
                        moonsighting ? seasonAdjustedEveningTwilight(place.latitude, dayOfYear, year, *sunset, p.shafaq)
                                     : *sunset + night * portions.isha;
                    // The angle-based Isha is kept only when it falls more than two minutes before
                    // the bound; otherwise isha stays empty and is counted as skipped.
                    if (angle && *angle < ishaBound - margin && !(moonsighting && place.latitude >= 55)) isha = angle;
                }
                if (isha) {
                    prayers.add(times->isha(), *isha, at + " isha");
                } else {
                    ++boundedSkipped;
                }

                // Maghrib is expected at sunset unless the method sets a Maghrib angle.
                std::optional<double> maghrib = *sunset;
                // With an angle, the expected Maghrib is the angle time when it precedes Isha, or
                // else sunset; when either time is missing or the two lie within two minutes,
                // Maghrib is not compared.
                if (p.maghribAngle) {
                    const auto angle = ref(-*p.maghribAngle, true);
                    if (!angle || !isha || std::abs(*isha - *angle) < margin) {
                        maghrib.reset();  // too close to Isha to say which rule the module took
                    } else if (*angle < *isha) {
                        maghrib = angle;
                    }
                }
                if (maghrib) prayers.add(times->maghrib(), *maghrib, at + " maghrib");
            }
        }
    }
    std::cout << "[ cross-check ] Fajr or Isha not compared (decided by a bound, or a slow crossing): "
              << boundedSkipped << "\n";
    // Demands enough comparisons across all methods, places and dates that the bound and rate
    // filters cannot hollow out the test.
    EXPECT_GT(prayers.count(), 20000);
}
