/*
 * Checks computed prayer times against the module's own raw solar events: each expected time is
 * rebuilt from sunrise, transit, sunset or an hour angle, then rounded to the minute the same way
 * and compared as formatted text. solarDay gathers a date's events together with the next day's
 * sunrise, and timesOf wraps PrayerTimes::make for dates that must succeed. The tests cover the
 * worked New York example, the date overloads, high-latitude bounds, interval Isha, the
 * Moonsighting Committee curves, Maghrib by angle, adjustments and rounding, dates with no result,
 * and the current and next prayer lookup.
 */
#include "AstronomyTestSupport.h"

#include "astronomy/PrayerTimes.h"
#include "astronomy/SeasonalTwilight.h"
#include "astronomy/SolarTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

using namespace PrayerAstronomy;
using astronomy_test::text;
using astronomy_test::utc;

namespace {

// Latitude then longitude in degrees, with west negative, as the Row types below build them.
const Coordinates newYork{40.7128, -74.0060};
const Coordinates london{51.5074, -0.1278};

// A day's raw solar events as instants, from the module's solar time (itself cross-checked elsewhere).
struct SolarDay {
    // Kept so tests can ask for further solar instants, such as hour angles through at() or
    // afternoon().
    SolarTime solar;
    // Instants as the calendar's date() returns them; differences between them are in seconds.
    double sunrise;
    double transit;
    double sunset;
    // Sunrise of the following civil date, which bounds the night that starts at today's sunset.
    double tomorrowSunrise;
    double night;  // sunset to the next sunrise, in seconds

    // Instant at which the sun stands at `altitude` degrees, negative below the horizon, in the
    // morning or, with afterTransit, the evening; empty where that altitude is never reached,
    // which the tests use to prove an angle-based time cannot exist.
    std::optional<double> at(double altitude, bool afterTransit) const
    {
        const auto c = solar.hourAngle(altitude, afterTransit);
        if (!c) return std::nullopt;
        // The calendar's optional is passed straight through, so a failed conversion also gives
        // empty.
        return utcGregorianCalendar().date(*c);
    }
};

// Builds today's and tomorrow's SolarTime for one place; the EXPECT does not stop the test, so
// callers pass only dates on which both exist.
SolarDay solarDay(const Coordinates& where, int year, int month, int day)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    const auto today = SolarTime::make(DateComponents::civil(year, month, day), where);
    // Adds one day of seconds to midnight UTC and reads the date back, so month and year rollovers
    // come from the calendar rather than from day + 1.
    const auto next = calendar.components(utc(year, month, day) + 86400);
    const auto tomorrow = SolarTime::make(DateComponents::civil(*next->year, *next->month, *next->day), where);
    EXPECT_TRUE(today && tomorrow);
    const double sunset = *calendar.date(today->sunset);
    const double tomorrowSunrise = *calendar.date(tomorrow->sunrise);
    // The night is measured to tomorrow's sunrise, not today's, because it runs across midnight.
    return SolarDay{*today, *calendar.date(today->sunrise), *calendar.date(today->transit), sunset, tomorrowSunrise,
                    tomorrowSunrise - sunset};
}

// Rounds an expected raw instant to the nearest minute so it matches times computed with nearest
// rounding.
double nearest(double t) { return roundedMinute(t, Rounding::nearest); }

// Streams the date on failure so the failing row is named; callers rely on make succeeding, since
// the result is dereferenced.
PrayerTimes timesOf(const Coordinates& where, int year, int month, int day, const CalculationParameters& p)
{
    auto times = PrayerTimes::make(where, year, month, day, p);
    EXPECT_TRUE(times) << year << "-" << month << "-" << day;
    return *times;
}

}  // namespace

// ---- The worked example -------------------------------------------------------------------------------------

TEST(PrayerTimes, NewYorkOnTwentiethMarch2024)
{
    const CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    const auto times = PrayerTimes::make(newYork, DateComponents::civil(2024, 3, 20), p);
    ASSERT_TRUE(times);
    struct Row {
        Prayer prayer;
        double expected;
    };
    // All instants are UTC, so this evening's Isha lands on 21 March.
    const Row rows[] = {
        {Prayer::fajr, utc(2024, 3, 20, 9, 27)},    {Prayer::sunrise, utc(2024, 3, 20, 10, 59)},
        {Prayer::dhuhr, utc(2024, 3, 20, 17, 4)},   {Prayer::asr, utc(2024, 3, 20, 20, 30)},
        {Prayer::maghrib, utc(2024, 3, 20, 23, 9)}, {Prayer::isha, utc(2024, 3, 21, 0, 35)},  // past 24:00 UTC
    };
    for (const Row& row : rows) {
        // Comparing formatted text makes a failure print readable times, tagged with the prayer's
        // name.
        EXPECT_EQ(text(times->time(row.prayer)), text(row.expected)) << astronomy_test::name(row.prayer);
    }
    // Each named accessor must return the same instant as time() for its prayer.
    EXPECT_EQ(times->fajr(), times->time(Prayer::fajr));
    EXPECT_EQ(times->sunrise(), times->time(Prayer::sunrise));
    EXPECT_EQ(times->dhuhr(), times->time(Prayer::dhuhr));
    EXPECT_EQ(times->asr(), times->time(Prayer::asr));
    EXPECT_EQ(times->maghrib(), times->time(Prayer::maghrib));
    EXPECT_EQ(times->isha(), times->time(Prayer::isha));
    // The result keeps its inputs unchanged.
    EXPECT_EQ(times->coordinates(), newYork);
    EXPECT_EQ(times->date(), DateComponents::civil(2024, 3, 20));
    EXPECT_EQ(times->calculationParameters(), p);
}

TEST(PrayerTimes, CivilDateFormsAgree)
{
    using namespace std::chrono;
    const CalculationParameters p = parameters(CalculationMethod::karachi);
    const auto a = PrayerTimes::make(newYork, DateComponents::civil(2024, 3, 20), p);
    // A C++20 std::chrono year_month_day literal for the same civil date.
    const auto b = PrayerTimes::make(newYork, 2024y / March / 20, p);
    const auto c = PrayerTimes::make(newYork, 2024, 3, 20, p);
    ASSERT_TRUE(a && b && c);
    // allCases walks every prayer, sunrise included.
    for (Prayer prayer : allCases<Prayer>) {
        EXPECT_EQ(a->time(prayer), b->time(prayer));
        EXPECT_EQ(a->time(prayer), c->time(prayer));
    }
}

TEST(PrayerTimes, DatesTheCalendarCannotHandleGiveNothing)
{
    const CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    // A DateComponents without a year cannot be resolved to a day.
    EXPECT_FALSE(PrayerTimes::make(newYork, DateComponents{std::nullopt, 3, 20, {}, {}, {}}, p));  // no year
    // Times need the following day's sunrise, so a date whose next day the calendar cannot form
    // gives nothing.
    EXPECT_FALSE(PrayerTimes::make(newYork, 32767, 12, 31, p));  // no next day
    // A year past the calendar's range gives nothing as well.
    EXPECT_FALSE(PrayerTimes::make(newYork, 40000, 1, 1, p));
}

// ---- High-latitude bounds -----------------------------------------------------------------------------------

TEST(PrayerTimes, EgyptianFajrUnreachableAtLondonInJuneTakesTheSeventhOfTheNight)
{
    const SolarDay day = solarDay(london, 2024, 6, 21);
    // Precondition: the rest of the test means something only if the angle time does not exist.
    ASSERT_FALSE(day.at(-19.5, false));  // the 19.5° depression is never reached

    CalculationParameters p = parameters(CalculationMethod::egyptian);
    // Egyptian's default high-latitude rule at London's latitude gives Fajr a seventh of the night
    // before sunrise, measured on the unrounded night.
    EXPECT_EQ(text(timesOf(london, 2024, 6, 21, p).fajr()), text(nearest(day.sunrise - day.night * (1.0 / 7.0))));

    // Overriding the rule moves Fajr to halfway through the night before sunrise.
    p.highLatitudeRule = HighLatitudeRule::middleOfTheNight;
    EXPECT_EQ(text(timesOf(london, 2024, 6, 21, p).fajr()), text(nearest(day.sunrise - day.night * 0.5)));
}

TEST(PrayerTimes, RecommendedRuleBoundaryAtFortyEightDegrees)
{
    // Egyptian Fajr (19.5°) is unreachable at 48° N near the June solstice, so the bound decides Fajr.
    const CalculationParameters p = parameters(CalculationMethod::egyptian);
    struct Row {
        double latitude;
        double portion;
    };
    // Exactly 48° still takes the middle of the night; the seventh starts just above it, so the
    // boundary is strict.
    const Row rows[] = {{48.0, 0.5}, {48.0001, 1.0 / 7.0}, {48.5, 1.0 / 7.0}};
    for (const Row& row : rows) {
        // The longitude stays fixed so only latitude decides the rule.
        const Coordinates where{row.latitude, 2.35};
        const SolarDay day = solarDay(where, 2024, 6, 21);
        ASSERT_FALSE(day.at(-19.5, false)) << row.latitude;
        const PrayerTimes times = timesOf(where, 2024, 6, 21, p);
        EXPECT_EQ(text(times.fajr()), text(nearest(day.sunrise - day.night * row.portion))) << row.latitude;
    }
    // Far south the recommended rule is always the middle of the night.
    const Coordinates south{-50, -70};
    // 21 December is the southern summer, when the short night leaves 19.5° unreached.
    const SolarDay day = solarDay(south, 2024, 12, 21);
    ASSERT_FALSE(day.at(-19.5, false));
    EXPECT_EQ(text(timesOf(south, 2024, 12, 21, p).fajr()), text(nearest(day.sunrise - day.night * 0.5)));
}

TEST(PrayerTimes, TwilightAngleRuleBoundsByAngleOverSixty)
{
    const Coordinates where{55, 12.5};
    const SolarDay day = solarDay(where, 2024, 6, 21);
    // Muslim World League uses 18° for Fajr and 17° for Isha; neither is reached here, so both
    // fall to the bound.
    ASSERT_FALSE(day.at(-18, false));
    ASSERT_FALSE(day.at(-17, true));
    CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    p.highLatitudeRule = HighLatitudeRule::twilightAngle;
    const PrayerTimes times = timesOf(where, 2024, 6, 21, p);
    // Under this rule the portion is the angle over sixty: an 18° Fajr takes 0.3 of the night
    // before sunrise, a 17° Isha about 0.283 after sunset.
    EXPECT_EQ(text(times.fajr()), text(nearest(day.sunrise - day.night * (18.0 / 60))));
    EXPECT_EQ(text(times.isha()), text(nearest(day.sunset + day.night * (17.0 / 60))));
}

TEST(PrayerTimes, AnExplicitRuleAppliesAtAnyLatitude)
{
    // At 40° N in June the 18° Fajr lies more than a seventh of the night before sunrise.
    const SolarDay day = solarDay(newYork, 2024, 6, 21);
    // At 40° N the 18° depression is still reached in June, so an angle time exists.
    const double angleFajr = *day.at(-18, false);
    // The angle time is earlier than the seventh bound, so only a rule that imposes the bound can
    // move Fajr.
    ASSERT_LT(angleFajr, day.sunrise - day.night / 7);
    CalculationParameters p = parameters(CalculationMethod::karachi);
    // Karachi's default leaves Fajr at the angle time at this latitude.
    EXPECT_EQ(text(timesOf(newYork, 2024, 6, 21, p).fajr()), text(nearest(angleFajr)));
    p.highLatitudeRule = HighLatitudeRule::seventhOfTheNight;
    // An explicit rule replaces the earlier angle time with the later seventh bound even though
    // the angle was reachable.
    EXPECT_EQ(text(timesOf(newYork, 2024, 6, 21, p).fajr()), text(nearest(day.sunrise - day.night * (1.0 / 7.0))));
}

TEST(PrayerTimes, BoundsUseTheUnadjustedSunriseAndSunset)
{
    CalculationParameters p = parameters(CalculationMethod::egyptian);
    const PrayerTimes plain = timesOf(london, 2024, 6, 21, p);
    // Adjustments are in minutes, so 10 becomes 600 seconds below.
    p.adjustments.sunrise = 10;
    p.adjustments.maghrib = -10;
    const PrayerTimes adjusted = timesOf(london, 2024, 6, 21, p);
    // Fajr and Isha bounds are taken from the raw sunrise and sunset, so adjusting those two
    // prayers does not move them.
    EXPECT_EQ(adjusted.fajr(), plain.fajr());
    EXPECT_EQ(adjusted.isha(), plain.isha());
    EXPECT_EQ(adjusted.sunrise(), plain.sunrise() + 600);
    EXPECT_EQ(adjusted.maghrib(), plain.maghrib() - 600);
}

// ---- Isha interval ------------------------------------------------------------------------------------------

TEST(PrayerTimes, IntervalMethodsPutIshaNinetyMinutesAfterSunsetEvenWithoutTwilight)
{
    struct Row {
        Coordinates where;
        int month, day;
    };
    // Two low latitudes and 60° N at the June solstice, where Isha by angle does not exist.
    const Row rows[] = {{{21.4225, 39.8262}, 3, 20}, {{25.2854, 51.531}, 12, 21}, {{60.17, 24.94}, 6, 21}};
    // Both methods take Isha as an interval after sunset rather than an angle.
    for (CalculationMethod method : {CalculationMethod::ummAlQura, CalculationMethod::qatar}) {
        for (const Row& row : rows) {
            const SolarDay day = solarDay(row.where, 2024, row.month, row.day);
            const PrayerTimes times = timesOf(row.where, 2024, row.month, row.day, parameters(method));
            // 5400 seconds is 90 minutes, added to the unrounded sunset before rounding.
            EXPECT_EQ(text(times.isha()), text(nearest(day.sunset + 5400)))
                << rawValue(method) << " at " << row.where.latitude;
        }
    }
    // At 60° N in June the 18° Isha never comes, yet the interval gives a time.
    EXPECT_FALSE(solarDay({60.17, 24.94}, 2024, 6, 21).at(-18, true));
}

// ---- Moonsighting Committee ---------------------------------------------------------------------------------

TEST(PrayerTimes, MoonsightingAtSixtyNorthTakesTheSeventhOfTheNightWithinTheSeasonalBounds)
{
    const Coordinates where{60, 10.75};
    // The Moonsighting Committee method adds seasonal curves on top of the night-portion rule at
    // this latitude.
    const CalculationParameters p = parameters(CalculationMethod::moonsightingCommittee);
    struct Row {
        int month, day, dayOfYear;
        bool seasonalMorningBoundWins;
    };
    // In June the seventh of the short night is well inside the seasonal curve; in December the seventh of
    // the long night reaches beyond it and the curve wins.
    const Row rows[] = {{6, 21, 173, false}, {12, 21, 356, true}};
    for (const Row& row : rows) {
        const SolarDay day = solarDay(where, 2024, row.month, row.day);
        const double seventh = day.sunrise - day.night / 7;
        // The seasonal morning curve takes latitude, day of year, year and the raw sunrise, and
        // returns an instant before it.
        const double bound = seasonAdjustedMorningTwilight(60, row.dayOfYear, 2024, day.sunrise);
        // seventh < bound means the seventh is earlier, so the later bound is the one expected to
        // win.
        ASSERT_EQ(seventh < bound, row.seasonalMorningBoundWins);
        const PrayerTimes times = timesOf(where, 2024, row.month, row.day, p);
        // max keeps the later of the two morning times, so Fajr is never earlier than either.
        EXPECT_EQ(text(times.fajr()), text(nearest(std::max(seventh, bound)))) << row.month;
        const double eveningSeventh = day.sunset + day.night / 7;
        const double eveningBound =
            seasonAdjustedEveningTwilight(60, row.dayOfYear, 2024, day.sunset, Shafaq::general);
        // min keeps the earlier evening time, so Isha is never later than either.
        EXPECT_EQ(text(times.isha()), text(nearest(std::min(eveningSeventh, eveningBound)))) << row.month;
        // Method adjustments: Dhuhr +5, Maghrib +3.
        EXPECT_EQ(text(times.dhuhr()), text(nearest(day.transit + 300)));
        // 180 seconds is the method's three Maghrib minutes; 300 above is its five Dhuhr minutes.
        EXPECT_EQ(text(times.maghrib()), text(nearest(day.sunset + 180)));
    }
}

TEST(PrayerTimes, MoonsightingBelowFiftyFiveUsesTheAnglesWithTheSeasonalBounds)
{
    const Coordinates where{54.9, -1.6};
    const CalculationParameters p = parameters(CalculationMethod::moonsightingCommittee);
    for (int month : {1, 3, 5, 9, 11}) {
        const SolarDay day = solarDay(where, 2023, month, 15);
        // Taken from the calendar here because 2023 is not a leap year.
        const int dayOfYear = *utcGregorianCalendar().ordinalDayOfYear(utc(2023, month, 15));
        const double bound = seasonAdjustedMorningTwilight(54.9, dayOfYear, 2023, day.sunrise);
        const auto angle = day.at(-18, false);
        // The angle time is used only if it exists and is not earlier than the seasonal bound;
        // otherwise the bound is used.
        const double expected = angle && *angle >= bound ? *angle : bound;
        EXPECT_EQ(text(timesOf(where, 2023, month, 15, p).fajr()), text(nearest(expected))) << month;
    }
    // Near the equator the 18° Fajr (about 70 minutes before sunrise) comes after the seasonal bound (75).
    const Coordinates equator{1.29, 103.85};
    const SolarDay equatorDay = solarDay(equator, 2023, 3, 15);
    const double equatorAngle = *equatorDay.at(-18, false);
    // Day 74 is 15 March in 2023: 31 + 28 + 15.
    ASSERT_GT(equatorAngle, seasonAdjustedMorningTwilight(1.29, 74, 2023, equatorDay.sunrise));
    EXPECT_EQ(text(timesOf(equator, 2023, 3, 15, p).fajr()), text(nearest(equatorAngle)));
}

TEST(PrayerTimes, MoonsightingSeventhOfTheNightStartsAtFiftyFiveDegrees)
{
    // In June neither latitude reaches the 18° depression. At 54.9° N Fajr is the seasonal bound (about two
    // hours before sunrise); from 55° N it is a seventh of the short night (about an hour), which is later.
    const CalculationParameters p = parameters(CalculationMethod::moonsightingCommittee);
    const Coordinates below{54.9, -1.6};
    const SolarDay belowDay = solarDay(below, 2024, 6, 21);
    // Precondition: no 18° Fajr exists, so the bound alone decides.
    ASSERT_FALSE(belowDay.at(-18, false));
    EXPECT_EQ(text(timesOf(below, 2024, 6, 21, p).fajr()),
              text(nearest(seasonAdjustedMorningTwilight(54.9, 173, 2024, belowDay.sunrise))));
    const Coordinates at{55.0, -1.6};
    const SolarDay atDay = solarDay(at, 2024, 6, 21);
    // From exactly 55° the seventh of the night applies, so the threshold is inclusive.
    EXPECT_EQ(text(timesOf(at, 2024, 6, 21, p).fajr()), text(nearest(atDay.sunrise - atDay.night / 7)));
    // Isha takes the seventh after sunset at the same threshold.
    EXPECT_EQ(text(timesOf(at, 2024, 6, 21, p).isha()), text(nearest(atDay.sunset + atDay.night / 7)));
    // Far south the seventh-of-the-night rule never applies.
    const Coordinates south{-56, -68};
    const SolarDay southDay = solarDay(south, 2024, 12, 21);
    ASSERT_FALSE(southDay.at(-18, false));
    // The seasonal curve is given the signed southern latitude and the December day, 356.
    EXPECT_EQ(text(timesOf(south, 2024, 12, 21, p).fajr()),
              text(nearest(seasonAdjustedMorningTwilight(-56, 356, 2024, southDay.sunrise))));
}

TEST(PrayerTimes, MoonsightingShafaqSelectsTheEveningCurve)
{
    // Near the equator the evening curves are flat: about 62 minutes for ahmer and 75 for general and abyad,
    // while the 18° depression comes about 70 minutes after sunset. So ahmer bounds Isha and abyad does not.
    const Coordinates where{1.29, 103.85};
    CalculationParameters p = parameters(CalculationMethod::moonsightingCommittee);
    const SolarDay day = solarDay(where, 2024, 3, 20);
    // 20 March is day 80 of the leap year 2024: 31 + 29 + 20.
    const int dayOfYear = 80;
    const double angleIsha = *day.at(-18, true);
    // Each shafaq selects its own evening curve, and Isha is whichever comes first, the curve or
    // the angle.
    for (Shafaq shafaq : allCases<Shafaq>) {
        p.shafaq = shafaq;
        const double bound = seasonAdjustedEveningTwilight(where.latitude, dayOfYear, 2024, day.sunset, shafaq);
        EXPECT_EQ(text(timesOf(where, 2024, 3, 20, p).isha()), text(nearest(std::min(angleIsha, bound))))
            << rawValue(shafaq);
    }
    p.shafaq = Shafaq::ahmer;
    const double ahmer = timesOf(where, 2024, 3, 20, p).isha();
    p.shafaq = Shafaq::abyad;
    // The ahmer curve ends before the abyad one, so Isha is strictly earlier with ahmer.
    EXPECT_LT(ahmer, timesOf(where, 2024, 3, 20, p).isha());
}

TEST(PrayerTimes, ShafaqHasNoEffectOutsideMoonsighting)
{
    CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    const PrayerTimes general = timesOf(london, 2024, 1, 10, p);
    p.shafaq = Shafaq::abyad;
    // Muslim World League at London in January keeps Isha identical whatever the shafaq.
    EXPECT_EQ(timesOf(london, 2024, 1, 10, p).isha(), general.isha());
}

// ---- Maghrib by angle ---------------------------------------------------------------------------------------

TEST(PrayerTimes, TehranMaghribAtFourPointFiveDegreesWhenBeforeIsha)
{
    const Coordinates tehran{35.6892, 51.389};
    const SolarDay day = solarDay(tehran, 2024, 3, 20);
    // Tehran's Maghrib is the 4.5° depression after sunset rather than sunset itself.
    const double angleMaghrib = *day.at(-4.5, true);
    // Precondition: the angle comes after sunset, so a change from sunset is observable.
    ASSERT_GT(angleMaghrib, day.sunset);
    const PrayerTimes times = timesOf(tehran, 2024, 3, 20, parameters(CalculationMethod::tehran));
    EXPECT_EQ(text(times.maghrib()), text(nearest(angleMaghrib)));
    // The result must differ from plain sunset, proving the angle was used.
    EXPECT_GT(times.maghrib(), nearest(day.sunset));
}

TEST(PrayerTimes, TehranMaghribFallsBackToSunsetWhenIshaComesFirst)
{
    // At 60° N in June the 14° Isha is never reached; its bound (a seventh of the night after sunset) comes
    // before the 4.5° depression, so Maghrib stays at sunset.
    const Coordinates where{60, 10.75};
    const SolarDay day = solarDay(where, 2024, 6, 21);
    // The 4.5° depression is reached here, so the fallback comes from the comparison with Isha,
    // not from a missing angle.
    const auto angleMaghrib = day.at(-4.5, true);
    ASSERT_TRUE(angleMaghrib);
    const PrayerTimes times = timesOf(where, 2024, 6, 21, parameters(CalculationMethod::tehran));
    // The Isha bound is at or before the angle Maghrib, which is what sends Maghrib back to
    // sunset.
    ASSERT_LE(day.sunset + day.night * (1.0 / 7.0), *angleMaghrib);
    EXPECT_EQ(text(times.maghrib()), text(nearest(day.sunset)));
    // Where the 4.5° depression is never reached, Maghrib is sunset too.
    const Coordinates farther{64.5, 10.75};
    const SolarDay polarDay = solarDay(farther, 2024, 6, 18);
    // At 64.5° N in mid-June the 4.5° depression is never reached at all.
    ASSERT_FALSE(polarDay.at(-4.5, true));
    EXPECT_EQ(text(timesOf(farther, 2024, 6, 18, parameters(CalculationMethod::tehran)).maghrib()),
              text(nearest(polarDay.sunset)));
}

TEST(PrayerTimes, TehranMaghribAndIshaCanShareAMinute)
{
    // The 4.5° Maghrib is kept because it comes before the unrounded Isha, here by 29 seconds; rounded to the
    // nearest minute both fall on 19:19 UTC.
    const Coordinates where{59.9, 39.8};
    CalculationParameters p = parameters(CalculationMethod::tehran);
    // No rounding, so the 29-second gap between the two times stays visible.
    p.rounding = Rounding::none;
    const PrayerTimes raw = timesOf(where, 2024, 7, 14, p);
    EXPECT_EQ(text(raw.maghrib()), "2024-07-14 19:18:43");
    EXPECT_EQ(text(raw.isha()), "2024-07-14 19:19:12");
    const PrayerTimes rounded = timesOf(where, 2024, 7, 14, parameters(CalculationMethod::tehran));
    EXPECT_EQ(text(rounded.maghrib()), "2024-07-14 19:19:00");
    // Equal minutes are allowed, since the ordering check uses the unrounded instants.
    EXPECT_EQ(rounded.maghrib(), rounded.isha());
}

// ---- Adjustments and rounding -------------------------------------------------------------------------------

// The longitude near `start` at which the transit of the date falls on the given second of its minute.
double longitudeWithTransitSecond(double latitude, double start, int second)
{
    // Each step of 0.0005° moves the transit by about 0.12 s (one degree is 240 s), so one degree
    // covers four minutes and hits every second value.
    for (double longitude = start; longitude < start + 1; longitude += 0.0005) {
        const auto solar = SolarTime::make(DateComponents::civil(2024, 5, 10), {latitude, longitude});
        // transit is a component form, so its second field can be matched directly.
        if (solar && solar->transit.second == second) return longitude;
    }
    // Records a non-fatal failure and returns the start so the caller carries on.
    ADD_FAILURE() << "no longitude with transit second " << second;
    return start;
}

TEST(PrayerTimes, SingaporeAddsAMinuteThenRoundsUp)
{
    const CalculationParameters p = parameters(CalculationMethod::singapore);
    struct Row {
        int transitSecond;
        int minutesAfterTransitMinute;
    };
    // A transit at hh:57:01 gives Dhuhr hh:59:00; one at hh:57:00 gives hh:58:00.
    for (const Row& row : {Row{1, 2}, Row{0, 1}, Row{59, 2}}) {
        // The latitude stays fixed; only the longitude is searched, to place the transit on the
        // wanted second.
        const double longitude = longitudeWithTransitSecond(1.35, 103.8, row.transitSecond);
        const Coordinates where{1.35, longitude};
        const SolarDay day = solarDay(where, 2024, 5, 10);
        // Subtracting the second field gives the start of the transit's minute.
        const double transitMinute = day.transit - row.transitSecond;
        // Singapore adds one minute and then rounds up: a transit at hh:57:59 becomes hh:58:59 and
        // then hh:59:00, two minutes after hh:57.
        const double expected = transitMinute + 60 * row.minutesAfterTransitMinute;
        EXPECT_EQ(text(timesOf(where, 2024, 5, 10, p).dhuhr()), text(expected)) << "transit " << text(day.transit);
    }
}

TEST(PrayerTimes, NearestRoundsHalfAMinuteUp)
{
    const CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    struct Row {
        int transitSecond;
        int minutesAfterTransitMinute;
    };
    // +1 minute, then 30 seconds and more round up: 12:57:30 → 12:58:30 → 12:59:00, 12:57:29 → 12:58:00.
    for (const Row& row : {Row{30, 2}, Row{29, 1}, Row{0, 1}}) {
        // The same search at 40° N, near longitude -3.7, for each second in the rows.
        const double longitude = longitudeWithTransitSecond(40, -3.7, row.transitSecond);
        const Coordinates where{40, longitude};
        const SolarDay day = solarDay(where, 2024, 5, 10);
        // 12:57:30 + 1 min is 12:58:30, which rounds up to 12:59; 12:57:29 gives 12:58:29, which
        // rounds down to 12:58.
        EXPECT_EQ(text(timesOf(where, 2024, 5, 10, p).dhuhr()),
                  text(day.transit - row.transitSecond + 60 * row.minutesAfterTransitMinute))
            << "transit " << text(day.transit);
    }
}

TEST(PrayerTimes, UserAndMethodAdjustmentsAddUp)
{
    const SolarDay day = solarDay(newYork, 2024, 3, 20);
    CalculationParameters mwl = parameters(CalculationMethod::muslimWorldLeague);
    mwl.adjustments.dhuhr = 2;
    // The user's 2 minutes plus the method's 1 give 3, or 180 seconds.
    EXPECT_EQ(text(timesOf(newYork, 2024, 3, 20, mwl).dhuhr()), text(nearest(day.transit + 180)));

    CalculationParameters dubai = parameters(CalculationMethod::dubai);
    dubai.adjustments.maghrib = 2;
    // The user's 2 Maghrib minutes on top of Dubai's own make 300 seconds after sunset.
    EXPECT_EQ(text(timesOf(newYork, 2024, 3, 20, dubai).maghrib()), text(nearest(day.sunset + 300)));
    // Dubai itself moves sunrise 3 minutes earlier.
    EXPECT_EQ(text(timesOf(newYork, 2024, 3, 20, dubai).sunrise()), text(nearest(day.sunrise - 180)));

    CalculationParameters negative = parameters(CalculationMethod::karachi);
    // Each value is read back through minutes(prayer), so the check holds whatever order the
    // fields have.
    negative.adjustments = {-5, -4, -3, -2, -1, -60};
    const PrayerTimes plain = timesOf(newYork, 2024, 3, 20, parameters(CalculationMethod::karachi));
    const PrayerTimes shifted = timesOf(newYork, 2024, 3, 20, negative);
    int index = 0;
    for (Prayer prayer : allCases<Prayer>) {
        const int minutes = negative.adjustments.minutes(prayer);
        // Both runs include Karachi's own adjustments, so only the user minutes differ; a
        // whole-minute shift of a rounded time is still rounded, so the difference is exact.
        EXPECT_EQ(shifted.time(prayer), plain.time(prayer) + 60.0 * minutes) << index++;
    }
}

TEST(PrayerTimes, TheLargestMinutesAnIntHoldsAddUpWithoutOverflow)
{
    // Thousands of years away, still within the calendar: the method's minute comes on top of the user's.
    const SolarDay day = solarDay(newYork, 2024, 3, 20);
    CalculationParameters most = parameters(CalculationMethod::muslimWorldLeague);
    // The method adds one more minute; the expected value is summed in double, so INT_MAX + 1 is
    // not an int overflow.
    most.adjustments.dhuhr = std::numeric_limits<int>::max();
    EXPECT_EQ(timesOf(newYork, 2024, 3, 20, most).dhuhr(),
              nearest(day.transit + 60.0 * (double(std::numeric_limits<int>::max()) + 1)));
    CalculationParameters least = parameters(CalculationMethod::turkey);
    least.adjustments.sunrise = std::numeric_limits<int>::min();
    // Turkey moves sunrise 7 minutes earlier, so INT_MIN - 7 minutes must also be reached without
    // overflow.
    EXPECT_EQ(timesOf(newYork, 2024, 3, 20, least).sunrise(),
              nearest(day.sunrise + 60.0 * (double(std::numeric_limits<int>::min()) - 7)));
}

TEST(PrayerTimes, RoundingNoneKeepsWholeSeconds)
{
    CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    // Without rounding, results are the raw whole-second instants plus method minutes.
    p.rounding = Rounding::none;
    const SolarDay day = solarDay(newYork, 2024, 3, 20);
    const PrayerTimes times = timesOf(newYork, 2024, 3, 20, p);
    // The 60 seconds are the Muslim World League Dhuhr minute; sunrise and Maghrib carry none.
    EXPECT_EQ(times.dhuhr(), day.transit + 60);
    EXPECT_EQ(times.sunrise(), day.sunrise);
    EXPECT_EQ(times.maghrib(), day.sunset);
}

TEST(PrayerTimes, HanafiAsrComesLater)
{
    CalculationParameters p = parameters(CalculationMethod::karachi);
    const double shafi = timesOf(newYork, 2024, 3, 20, p).asr();
    p.madhab = Madhab::hanafi;
    const PrayerTimes hanafi = timesOf(newYork, 2024, 3, 20, p);
    // At this date the Hanafi Asr is more than 40 minutes after the default one.
    EXPECT_GT(hanafi.asr(), shafi + 40 * 60);
    const SolarDay day = solarDay(newYork, 2024, 3, 20);
    // Hanafi Asr equals the solar time's afternoon(2) instant, rounded to the nearest minute.
    EXPECT_EQ(hanafi.asr(), nearest(utcGregorianCalendar().date(*day.solar.afternoon(2)).value()));
}

// ---- No result ----------------------------------------------------------------------------------------------

TEST(PrayerTimes, PolarDayAndNightHaveNoTimes)
{
    struct Row {
        Coordinates where;
        int month, day;
    };
    // Polar day and night at both poles in both solstice seasons, and near the pole just after the
    // March equinox.
    const Row rows[] = {
        {{80, 10}, 6, 25},   {{80, 10}, 12, 20}, {{70, 25}, 12, 21}, {{-80, 0}, 12, 21},
        {{-75, 0}, 6, 21},   {{89.9, 0}, 3, 25},
    };
    // No high-latitude rule or interval method rescues these days, so every method returns
    // nothing.
    for (CalculationMethod method : allCases<CalculationMethod>) {
        for (const Row& row : rows) {
            EXPECT_FALSE(PrayerTimes::make(row.where, 2024, row.month, row.day, parameters(method)))
                << rawValue(method) << " " << row.where.latitude << " " << row.month;
        }
    }
}

TEST(PrayerTimes, NoTimesWhenTheNextDayHasNoSunrise)
{
    // At 69.65° N (Tromsø) the midnight sun begins around 20 May: the sun still sets on one day but not on
    // the next. Find that day and check that it has no times.
    const Coordinates tromso{69.65, 18.96};
    const UTCCalendar& calendar = utcGregorianCalendar();
    bool found = false;
    // Searches for the first day in May that has solar times while the following day does not.
    for (int day = 10; day <= 31 && !found; ++day) {
        const auto today = SolarTime::make(DateComponents::civil(2024, 5, day), tromso);
        // The next date comes from the calendar, as in solarDay.
        const auto next = calendar.components(utc(2024, 5, day) + 86400);
        const auto tomorrow = SolarTime::make(DateComponents::civil(*next->year, *next->month, *next->day), tromso);
        if (today && !tomorrow) {
            found = true;
            EXPECT_FALSE(PrayerTimes::make(tromso, 2024, 5, day, parameters(CalculationMethod::muslimWorldLeague)));
        }
    }
    // Guards against a search that finds no such day, which would make the test pass without
    // checking anything.
    EXPECT_TRUE(found);
}

TEST(PrayerTimes, TheNightRunsToTheNextSunriseWhereNoonFallsNearMidnightUTC)
{
    // Each of these dates holds the same solar day as the date after it (noon just past 24:00 of the one, just
    // past 00:00 of the other), so the next date's sunrise comes before this sunset. The two dates agree, and
    // Fajr and Isha stay where the sun puts them.
    struct Row {
        const char* name;
        Coordinates where;
        int year, month, day;
        // Empty where no reference time is given; the rows then check only the agreement between
        // the two dates.
        std::optional<double> fajr, isha;  // where known, to the minute
    };
    // Each place lies near longitude ±180°, where local noon falls close to midnight UTC.
    const Row rows[] = {
        {"Suva", {-18.1416, 178.4419}, 2026, 12, 12, utc(2026, 12, 12, 16, 2), utc(2026, 12, 13, 7, 54)},
        {"Midway", {28.2072, -177.3735}, 2026, 1, 18, utc(2026, 1, 18, 17, 20), std::nullopt},
        {"Chatham", {-43.9535, -176.5597}, 2026, 2, 3, utc(2026, 2, 3, 14, 52), std::nullopt},
        {"Adak", {51.88, -176.6581}, 2026, 1, 31, std::nullopt, std::nullopt},
    };
    const CalculationParameters p = parameters(CalculationMethod::muslimWorldLeague);
    for (const Row& row : rows) {
        const PrayerTimes t = timesOf(row.where, row.year, row.month, row.day, p);
        const PrayerTimes next = timesOf(row.where, row.year, row.month, row.day + 1, p);
        // Identical Dhuhr on both dates shows they cover one solar day.
        ASSERT_EQ(t.dhuhr(), next.dhuhr()) << row.name << ": one solar day";
        EXPECT_LT(t.fajr(), t.sunrise()) << row.name;
        EXPECT_GT(t.isha(), t.maghrib()) << row.name;
        // Within 60 seconds, one rounding step, the two dates must agree on Fajr and Isha.
        EXPECT_NEAR(t.fajr(), next.fajr(), 60) << row.name << " " << text(t.fajr());
        EXPECT_NEAR(t.isha(), next.isha(), 60) << row.name << " " << text(t.isha());
        if (row.fajr) EXPECT_NEAR(t.fajr(), *row.fajr, 60) << row.name << " " << text(t.fajr());
        if (row.isha) EXPECT_NEAR(t.isha(), *row.isha, 60) << row.name << " " << text(t.isha());
    }
}

// ---- Current and next prayer --------------------------------------------------------------------------------

TEST(PrayerTimes, CurrentAndNextPrayerAtTheBoundaries)
{
    const PrayerTimes t = timesOf(newYork, 2024, 3, 20, parameters(CalculationMethod::muslimWorldLeague));
    struct Row {
        double instant;
        std::optional<Prayer> current;
        std::optional<Prayer> next;
    };
    // Each prayer becomes current at its own instant exactly, sunrise included; before Fajr there
    // is no current prayer and after Isha no next one on this day.
    const Row rows[] = {
        {t.fajr() - 3600, std::nullopt, Prayer::fajr},
        {t.fajr() - 1, std::nullopt, Prayer::fajr},
        {t.fajr(), Prayer::fajr, Prayer::sunrise},
        {t.sunrise() - 1, Prayer::fajr, Prayer::sunrise},
        {t.sunrise(), Prayer::sunrise, Prayer::dhuhr},
        {t.dhuhr() - 0.001, Prayer::sunrise, Prayer::dhuhr},
        {t.dhuhr(), Prayer::dhuhr, Prayer::asr},
        {t.asr() - 1, Prayer::dhuhr, Prayer::asr},
        {t.asr(), Prayer::asr, Prayer::maghrib},
        {t.maghrib() - 1, Prayer::asr, Prayer::maghrib},
        {t.maghrib(), Prayer::maghrib, Prayer::isha},
        {t.isha() - 1, Prayer::maghrib, Prayer::isha},
        {t.isha(), Prayer::isha, std::nullopt},
        {t.isha() + 7200, Prayer::isha, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(t.currentPrayer(row.instant), row.current) << text(row.instant);
        EXPECT_EQ(t.nextPrayer(row.instant), row.next) << text(row.instant);
    }
}
