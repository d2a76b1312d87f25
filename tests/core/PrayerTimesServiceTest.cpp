/*
 * Checks that PrayerTimesService picks the local day of the place's own time zone for a given
 * instant and returns that day's six prayers exactly as the astronomy computes them. The helpers
 * build a zone, an instant from local clock fields, settings and a schedule. The schedule is then
 * compared with direct PrayerTimes::make results for a chosen UTC date, with day-to-day
 * continuity, or with the system's zoneinfo read through the C library. Each test captures the
 * service's log through a sink installed in SetUp and removed in TearDown, so failures can be
 * checked against the exact message.
 */
#include "core/PrayerTimesService.h"

#include "astronomy/PrayerTimes.h"
#include "core/AppLog.h"
#include "support/CapturingLogSink.h"
#include "support/SystemLocalTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace zelmor {
namespace {

using namespace PrayerAstronomy;
using std::chrono::sys_days;
using std::chrono::year_month_day;

TimeZone zone(const char* identifier)
{
    // value() is taken unchecked, so every identifier passed here must be one TimeZone::named
    // accepts.
    return TimeZone::named(identifier).value();
}

double localInstant(const TimeZone& timeZone, zelmor::DateComponents components)
{
    // Turns local wall-clock fields in the given zone into the instant the service takes.
    return Calendar::gregorian(timeZone).date(components).value();
}

struct Place {
    const char* name;
    const char* zone;
    double latitude;
    double longitude;
};

PrayerCalculationSettings settingsWith(CalculationMethod method, Madhab madhab, const PrayerAdjustments& adjustments = {})
{
    // The high-latitude rule is left absent; the Oslo test shows what the service then uses.
    return {.method = method,
            .madhab = madhab,
            .highLatitudeRule = std::nullopt,
            .shafaq = Shafaq::general,
            .adjustments = adjustments};
}

std::optional<DailyPrayerSchedule> scheduleAt(const Place& place, double instant,
                                              CalculationMethod method = CalculationMethod::muslimWorldLeague)
{
    // Always the Shafi madhab and no user adjustments; only the method can be chosen.
    return PrayerTimesService().computeDailySchedule(instant, settingsWith(method, Madhab::shafi), zone(place.zone),
                                                     {place.latitude, place.longitude});
}

// The astronomy's own answer for a UTC date, for comparison.
PrayerTimes astronomyTimes(const Place& place, year_month_day day,
                           CalculationMethod method = CalculationMethod::muslimWorldLeague)
{
    // Takes a UTC calendar date; the tests pick which date the service's local day must match.
    return PrayerTimes::make({place.latitude, place.longitude}, day, parameters(method)).value();
}

std::vector<double> timesOf(const DailyPrayerSchedule& schedule)
{
    std::vector<double> times;
    // Keeps the schedule's own order, which must match the fixed order of the overload below for
    // the vectors to compare.
    for (const PrayerInfo& prayer : schedule.prayers)
        times.push_back(prayer.time);
    return times;
}

std::vector<double> timesOf(const PrayerTimes& times)
{
    // Fajr to Isha, the same order as allPrayerKinds, so index 2 is Dhuhr, 3 Asr and 4 Maghrib
    // throughout.
    return {times.fajr(), times.sunrise(), times.dhuhr(), times.asr(), times.maghrib(), times.isha()};
}

year_month_day localDay(const TimeZone& timeZone, double instant)
{
    // Reads the local calendar date of an instant, used to check that a prayer falls on the
    // requested local day.
    const zelmor::DateComponents c = Calendar::gregorian(timeZone).components(instant).value();
    return year_month_day{std::chrono::year{c.year}, std::chrono::month{unsigned(c.month)},
                          std::chrono::day{unsigned(c.day)}};
}

class PrayerTimesServiceTest : public testing::Test {
protected:
    // A fresh sink per test means entries() holds only what this test logged.
    void SetUp() override { AppLog::setSink(log); }
    // Clearing the sink stops later tests from writing into this fixture's capture.
    void TearDown() override { AppLog::setSink(nullptr); }

    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
};

TEST_F(PrayerTimesServiceTest, GivesSixPrayersInDayOrderAndKeepsTheRequestedInstant)
{
    const Place mecca{"Mecca", "Asia/Riyadh", 21.4225, 39.8262};
    const double afternoon = localInstant(zone(mecca.zone), {2025, 3, 7, 15, 47, 12});
    const auto schedule = scheduleAt(mecca, afternoon, CalculationMethod::ummAlQura);
    ASSERT_TRUE(schedule);
    // The schedule keeps the requested afternoon instant, not the start of its day.
    EXPECT_EQ(schedule->date, afternoon);
    ASSERT_EQ(schedule->prayers.size(), allPrayerKinds.size());
    for (std::size_t i = 0; i < allPrayerKinds.size(); ++i)
        EXPECT_EQ(schedule->prayers[i].id, allPrayerKinds[i]);
    EXPECT_EQ(timesOf(*schedule), timesOf(astronomyTimes(mecca, std::chrono::March / 7 / 2025,
                                                         CalculationMethod::ummAlQura)));
    // Neither current nor next prayer is filled in by computeDailySchedule.
    EXPECT_FALSE(schedule->current);
    EXPECT_FALSE(schedule->next);
    // A successful schedule logs nothing.
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(PrayerTimesServiceTest, ChoosesTheDayOfTheLocationsZoneNotOfUTC)
{
    // 23:30 on 1 March at UTC-5 is 04:30 on 2 March in UTC.
    const Place newYork{"New York", "America/New_York", 40.7128, -74.0060};
    const double lateEvening = localInstant(zone(newYork.zone), {2025, 3, 1, 23, 30, 0});
    const auto schedule = scheduleAt(newYork, lateEvening);
    ASSERT_TRUE(schedule);
    // Times for 1 March, the local date, and not for 2 March, the UTC date of the instant.
    EXPECT_EQ(timesOf(*schedule), timesOf(astronomyTimes(newYork, std::chrono::March / 1 / 2025)));
}

TEST_F(PrayerTimesServiceTest, ReplacesTheMethodsMadhabRuleShafaqAndAdjustments)
{
    const Place chicago{"Chicago", "America/Chicago", 41.8781, -87.6298};
    const double noon = localInstant(zone(chicago.zone), {2025, 11, 20, 12, 0, 0});
    const PrayerAdjustments adjustments{.fajr = 1, .sunrise = -2, .dhuhr = 3, .asr = 4, .maghrib = 5, .isha = -6};
    const auto schedule =
        PrayerTimesService().computeDailySchedule(noon,
                                                  {.method = CalculationMethod::moonsightingCommittee,
                                                   .madhab = Madhab::hanafi,
                                                   .highLatitudeRule = HighLatitudeRule::twilightAngle,
                                                   .shafaq = Shafaq::ahmer,
                                                   .adjustments = adjustments},
                                                  zone(chicago.zone), {chicago.latitude, chicago.longitude});
    ASSERT_TRUE(schedule);

    CalculationParameters expected = parameters(CalculationMethod::moonsightingCommittee);
    expected.madhab = Madhab::hanafi;
    expected.highLatitudeRule = HighLatitudeRule::twilightAngle;
    expected.shafaq = Shafaq::ahmer;
    expected.adjustments = adjustments;
    const auto day = std::chrono::November / 20 / 2025;
    const auto direct = PrayerTimes::make({chicago.latitude, chicago.longitude}, day, expected);
    EXPECT_EQ(timesOf(*schedule), timesOf(direct.value()));
    // Shows the overrides really change the result compared with the method's defaults.
    EXPECT_NE(timesOf(*schedule), timesOf(astronomyTimes(chicago, day, CalculationMethod::moonsightingCommittee)));
}

std::optional<DailyPrayerSchedule> scheduleWith(const Place& place, zelmor::DateComponents local,
                                                CalculationMethod method, Madhab madhab,
                                                const PrayerAdjustments& adjustments = {})
{
    // Like scheduleAt but from local clock fields, with the madhab and user adjustments chosen by
    // the caller.
    return PrayerTimesService().computeDailySchedule(localInstant(zone(place.zone), local),
                                                     settingsWith(method, madhab, adjustments),
                                                     zone(place.zone), {place.latitude, place.longitude});
}

TEST_F(PrayerTimesServiceTest, HanafiArgumentReplacesTheMethodsShafiMadhab)
{
    const Place karachi{"Karachi", "Asia/Karachi", 24.8607, 67.0011};
    const auto hanafi = scheduleWith(karachi, {2025, 3, 7, 9, 0, 0}, CalculationMethod::karachi, Madhab::hanafi);
    const auto shafi = scheduleWith(karachi, {2025, 3, 7, 9, 0, 0}, CalculationMethod::karachi, Madhab::shafi);
    ASSERT_TRUE(hanafi && shafi);
    // Guards the premise: Karachi's method defaults to Shafi, so the Hanafi result must come from
    // the argument.
    ASSERT_EQ(parameters(CalculationMethod::karachi).madhab, Madhab::shafi);
    CalculationParameters shadowFactorTwo = parameters(CalculationMethod::karachi);
    shadowFactorTwo.madhab = Madhab::hanafi;
    const auto direct =
        PrayerTimes::make({karachi.latitude, karachi.longitude}, std::chrono::March / 7 / 2025, shadowFactorTwo);
    EXPECT_EQ(hanafi->prayers[3].time, direct.value().asr());
    // The Hanafi Asr, with its longer shadow, comes more than 30 minutes (1800 s) after the Shafi
    // one on this day.
    EXPECT_GT(hanafi->prayers[3].time, shafi->prayers[3].time + 30 * 60);
}

TEST_F(PrayerTimesServiceTest, AbsentHighLatitudeRuleIsTheSeventhOfTheNightAtOslo)
{
    const Place oslo{"Oslo", "Europe/Oslo", 59.9, 10.75};
    const auto schedule =
        scheduleWith(oslo, {2025, 6, 21, 9, 0, 0}, CalculationMethod::muslimWorldLeague, Madhab::shafi);
    ASSERT_TRUE(schedule);
    // Builds the astronomy's times for the same day with only the high-latitude rule replaced.
    const auto withRule = [&](HighLatitudeRule rule) {
        CalculationParameters chosen = parameters(CalculationMethod::muslimWorldLeague);
        chosen.highLatitudeRule = rule;
        return PrayerTimes::make({oslo.latitude, oslo.longitude}, std::chrono::June / 21 / 2025, chosen).value();
    };
    EXPECT_EQ(timesOf(*schedule), timesOf(withRule(HighLatitudeRule::seventhOfTheNight)));
    // The middle-of-the-night rule gives different times at Oslo in June, so the equality above
    // singles out seventhOfTheNight.
    EXPECT_NE(timesOf(*schedule), timesOf(withRule(HighLatitudeRule::middleOfTheNight)));
}

TEST_F(PrayerTimesServiceTest, UserMinutesAddToTheMethodsOwn)
{
    // Dubai's table puts Maghrib 3 minutes after sunset; 2 more from the user make 5.
    const Place dubai{"Dubai", "Asia/Dubai", 25.2048, 55.2708};
    const auto schedule = scheduleWith(dubai, {2025, 3, 7, 9, 0, 0}, CalculationMethod::dubai, Madhab::shafi,
                                       {.fajr = 0, .sunrise = 0, .dhuhr = 0, .asr = 0, .maghrib = 2, .isha = 0});
    ASSERT_TRUE(schedule);
    CalculationParameters atSunset = parameters(CalculationMethod::dubai);
    // Guards the premise that Dubai's method carries 3 minutes on Maghrib before zeroing them to
    // get bare sunset.
    ASSERT_EQ(atSunset.methodAdjustments.maghrib, 3);
    atSunset.methodAdjustments.maghrib = 0;
    const auto sunset =
        PrayerTimes::make({dubai.latitude, dubai.longitude}, std::chrono::March / 7 / 2025, atSunset).value();
    // Times are in seconds: 3 method minutes plus 2 user minutes give 300 s after sunset.
    EXPECT_EQ(schedule->prayers[4].time - sunset.maghrib(), 5 * 60);
    EXPECT_EQ(schedule->prayers[1].time, sunset.sunrise()) << "other prayers keep the method's minutes";
}

TEST_F(PrayerTimesServiceTest, AbsurdAdjustmentsGiveTheAstronomysAbsurdTimesOnTheRightDay)
{
    // The largest minutes an int holds, with the method's own minute on top, move Dhuhr by
    // thousands of years; the day is still found from the unadjusted noon.
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    const Place mecca{"Mecca", "Asia/Riyadh", 21.4225, 39.8262};
    // Apia is included because its local day maps to the previous UTC date, as the Apia test below
    // shows.
    const Place apia{"Apia", "Pacific/Apia", -13.8333, -171.7667};
    struct Row {
        Place place;
        PrayerAdjustments adjustments;
        year_month_day astronomyDate;
    };
    // The expected UTC date is March 7 for Mecca and March 6 for Apia, so a wrong day choice would
    // show up despite the extreme adjustments.
    const Row rows[] = {
        {mecca, {.dhuhr = most}, std::chrono::March / 7 / 2025},
        {mecca, {.fajr = most, .sunrise = least, .dhuhr = least, .asr = most, .maghrib = least, .isha = most},
         std::chrono::March / 7 / 2025},
        {apia, {.dhuhr = most}, std::chrono::March / 6 / 2025},
    };
    for (const Row& row : rows) {
        const auto schedule =
            scheduleWith(row.place, {2025, 3, 7, 9, 0, 0}, CalculationMethod::muslimWorldLeague, Madhab::shafi,
                         row.adjustments);
        ASSERT_TRUE(schedule) << row.place.name;
        CalculationParameters adjusted = parameters(CalculationMethod::muslimWorldLeague);
        adjusted.adjustments = row.adjustments;
        const auto direct = PrayerTimes::make({row.place.latitude, row.place.longitude}, row.astronomyDate, adjusted);
        // Equality with the direct result means the service passes the extreme minutes through
        // unchanged rather than clamping or rejecting them.
        EXPECT_EQ(timesOf(*schedule), timesOf(direct.value())) << row.place.name;
    }
}

// Places whose zone offset runs far ahead of or behind their longitude, where the astronomy's
// UTC date puts solar noon on the neighbouring local day for all or part of the year.
const Place dateLinePlaces[] = {
    {"Apia", "Pacific/Apia", -13.8333, -171.7667},
    {"Kiritimati", "Pacific/Kiritimati", 1.8721, -157.4278},
    {"Suva", "Pacific/Fiji", -18.1416, 178.4419},
    {"Funafuti", "Pacific/Funafuti", -8.5211, 179.1983},
    {"Gisborne", "Pacific/Auckland", -38.6623, 178.0176},
    {"Anadyr", "Asia/Anadyr", 64.7337, 177.5089},
    {"Adak", "America/Adak", 51.8800, -176.6581},
    {"Tongatapu", "Pacific/Tongatapu", -21.1394, -175.2049},
    {"Chatham", "Pacific/Chatham", -43.9535, -176.5597},
    {"Midway", "Pacific/Midway", 28.2072, -177.3735},
};

std::optional<DailyPrayerSchedule> morningSchedule(const Place& place, year_month_day date)
{
    // 07:00 local is before Dhuhr in every zone listed, so the service must still choose the same
    // local date.
    const double morning = localInstant(
        zone(place.zone), {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), 7, 0, 0});
    return scheduleAt(place, morning);
}

TEST_F(PrayerTimesServiceTest, EveryDayOfTheYearShowsThatDaysPrayersAcrossTheDateLine)
{
    for (const Place& place : dateLinePlaces) {
        const TimeZone timeZone = zone(place.zone);
        std::optional<double> previousDhuhr;
        const sys_days first{std::chrono::January / 1 / 2025};
        const sys_days last{std::chrono::December / 31 / 2025};
        for (sys_days day = first; day <= last; day += std::chrono::days{1}) {
            const year_month_day date{day};
            const auto schedule = morningSchedule(place, date);
            ASSERT_TRUE(schedule) << place.name;
            const double dhuhr = schedule->prayers[2].time;
            // Both Sunrise and Dhuhr must fall on the requested local date; the loop stops at the
            // first failure so a place reports one bad day instead of hundreds.
            if (localDay(timeZone, dhuhr) != date || localDay(timeZone, schedule->prayers[1].time) != date) {
                ADD_FAILURE() << place.name << ": another day's prayers on " << int(date.year()) << "-"
                              << unsigned(date.month()) << "-" << unsigned(date.day());
                break;
            }
            // No day skipped or shown twice: a day's noon follows the last by a day, within the
            // drift of solar noon and the rounding to minutes.
            if (previousDhuhr) {
                // Consecutive Dhuhrs differ by 86400 s give or take 120 s; a skipped or repeated
                // day would be off by a whole day.
                EXPECT_NEAR(dhuhr - *previousDhuhr, 86400, 120) << place.name;
            }
            previousDhuhr = dhuhr;
        }
    }
}

TEST_F(PrayerTimesServiceTest, EveryDayOfTheYearKeepsThePrayersInOrderWithoutJumpsAcrossTheDateLine)
{
    // Each prayer comes a day after the day before's, within what the sun moves in a day and the
    // rounding to minutes; the zone's offset changes the local time of day, not the instant. Far
    // north (Anadyr) the winter sun barely climbs to the Asr altitude, which then moves by many
    // minutes a day.
    constexpr double mostMovement = 5 * 60;
    for (const Place& place : dateLinePlaces) {
        // Places north of 60 degrees, here only Anadyr, are skipped because their winter Asr moves
        // too far in a day for the bound.
        if (place.latitude > 60)
            continue;
        std::optional<DailyPrayerSchedule> previous;
        const sys_days first{std::chrono::January / 1 / 2026};
        const sys_days last{std::chrono::December / 31 / 2026};
        for (sys_days day = first; day <= last; day += std::chrono::days{1}) {
            const year_month_day date{day};
            const auto schedule = morningSchedule(place, date);
            ASSERT_TRUE(schedule) << place.name;
            const auto where = [&](std::size_t i) {
                return std::string(place.name) + " " + std::string(rawValue(schedule->prayers[i].id)) + " of "
                       + std::to_string(int(date.year())) + "-" + std::to_string(unsigned(date.month())) + "-"
                       + std::to_string(unsigned(date.day()));
            };
            // Strictly increasing times within the day, Fajr first.
            for (std::size_t i = 1; i < schedule->prayers.size(); ++i)
                ASSERT_LT(schedule->prayers[i - 1].time, schedule->prayers[i].time) << where(i);
            // The condition on previous skips the first day, which has nothing to compare against.
            for (std::size_t i = 0; previous && i < schedule->prayers.size(); ++i)
                ASSERT_NEAR(schedule->prayers[i].time - previous->prayers[i].time, 86400, mostMovement) << where(i);
            previous = schedule;
        }
    }
}

TEST_F(PrayerTimesServiceTest, ADayWhoseNoonNoUTCDateGivesLiesBetweenItsNeighbours)
{
    // At Suva solar noon crosses 00:00 UTC in September: the UTC date of 20 September gives the
    // noon of the 21st, the 19th its own.
    const Place suva = dateLinePlaces[2];
    const auto before = morningSchedule(suva, std::chrono::September / 19 / 2025);
    const auto day = morningSchedule(suva, std::chrono::September / 20 / 2025);
    const auto after = morningSchedule(suva, std::chrono::September / 21 / 2025);
    ASSERT_TRUE(before && day && after);
    for (std::size_t i = 0; i < day->prayers.size(); ++i) {
        // Moves the 19th's time forward a day and the 21st's back a day; the 20th must lie between
        // the two, widened by 60 s.
        const double earliest = std::min(before->prayers[i].time, after->prayers[i].time - 2 * 86400) + 86400;
        const double latest = std::max(before->prayers[i].time, after->prayers[i].time - 2 * 86400) + 86400;
        EXPECT_GE(day->prayers[i].time, earliest - 60) << rawValue(day->prayers[i].id);
        EXPECT_LE(day->prayers[i].time, latest + 60) << rawValue(day->prayers[i].id);
        // A zero remainder modulo 60 means each time is a whole minute in seconds.
        EXPECT_EQ(std::fmod(day->prayers[i].time, 60), 0) << "rounded to the minute";
    }
}

TEST_F(PrayerTimesServiceTest, ApiaGetsTheAstronomyOfThePreviousUTCDate)
{
    // Apia is at UTC+13 at 172 degrees west: solar noon of a UTC date is after 12:00 on the next local day.
    const Place apia = dateLinePlaces[0];
    const double morning = localInstant(zone(apia.zone), {2025, 6, 15, 7, 0, 0});
    const auto schedule = scheduleAt(apia, morning);
    ASSERT_TRUE(schedule);
    // Local 15 June in Apia gets the astronomy of 14 June UTC.
    EXPECT_EQ(timesOf(*schedule), timesOf(astronomyTimes(apia, std::chrono::June / 14 / 2025)));
    EXPECT_EQ(schedule->date, morning);
}

TEST_F(PrayerTimesServiceTest, PlacesWithOrdinaryOffsetsGetTheAstronomyOfTheirOwnDate)
{
    const Place controls[] = {
        {"London", "Europe/London", 51.5074, -0.1278},     {"Tokyo", "Asia/Tokyo", 35.6762, 139.6503},
        {"Honolulu", "Pacific/Honolulu", 21.3069, -157.8583}, {"Auckland", "Pacific/Auckland", -36.8485, 174.7633},
        {"Jakarta", "Asia/Jakarta", -6.2088, 106.8456},
    };
    for (const Place& place : controls) {
        for (const auto day : {std::chrono::January / 15 / 2025, std::chrono::March / 30 / 2025,
                               std::chrono::July / 1 / 2025, std::chrono::November / 2 / 2025}) {
            // Midnight, noon and late evening of one local day must all give that date's times.
            for (const int hour : {0, 12, 23}) {
                const zelmor::DateComponents local{int(day.year()), int(unsigned(day.month())),
                                                   int(unsigned(day.day())), hour, 30, 0};
                const double instant = localInstant(zone(place.zone), local);
                const auto schedule = scheduleAt(place, instant);
                ASSERT_TRUE(schedule) << place.name;
                EXPECT_EQ(timesOf(*schedule), timesOf(astronomyTimes(place, day))) << place.name << " " << hour;
            }
        }
    }
}

// Seconds east of UTC at `instant` as the calendar's local fields show it.
std::int64_t calendarOffset(const TimeZone& timeZone, double instant)
{
    const zelmor::DateComponents c = Calendar::gregorian(timeZone).components(instant).value();
    const sys_days day{year_month_day{std::chrono::year{c.year}, std::chrono::month{unsigned(c.month)},
                                      std::chrono::day{unsigned(c.day)}}};
    // Local fields counted as seconds since the epoch minus the instant give the offset: instant 0
    // read as 1970-01-01 13:00 gives 46800.
    return std::int64_t{day.time_since_epoch().count()} * 86400 + c.hour * 3600 + c.minute * 60 + c.second -
           static_cast<std::int64_t>(instant);
}

// Places whose clocks changed after ICU's built-in rules were made: the schedule's day, its times and
// their clock texts follow the system's zoneinfo, read here through the C library.
TEST_F(PrayerTimesServiceTest, LocalTimesFollowTheSystemsZoneinfo)
{
    struct Case {
        Place place;
        year_month_day day;
    };
    using namespace std::chrono;
    const Case cases[] = {
        {{"Almaty", "Asia/Almaty", 43.2389, 76.8897}, July / 15 / 2026},
        {{"Cairo", "Africa/Cairo", 30.0444, 31.2357}, July / 15 / 2026},
        {{"Cairo", "Africa/Cairo", 30.0444, 31.2357}, January / 15 / 2026},
        {{"Mexico City", "America/Mexico_City", 19.4326, -99.1332}, July / 15 / 2026},
        {{"Asuncion", "America/Asuncion", -25.2637, -57.5759}, July / 15 / 2026},
        {{"Nuuk", "America/Nuuk", 64.1814, -51.6941}, January / 15 / 2026},
        {{"Suva", "Pacific/Fiji", -18.1416, 178.4419}, January / 15 / 2026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place.name << " " << unsigned(c.day.month()) << "/" << unsigned(c.day.day()));
        const TimeZone timeZone = zone(c.place.zone);
        // The static SystemLocalTime queries below take no zone, so they depend on this object
        // living through the iteration.
        const test::SystemLocalTime system(c.place.zone);
        const double noon = localInstant(timeZone, {int(c.day.year()), int(unsigned(c.day.month())),
                                                    int(unsigned(c.day.day())), 12, 0, 0});
        // Checks the calendar's noon reads as 12:00 in the C library before trusting it as the
        // starting instant.
        EXPECT_EQ(test::SystemLocalTime::clockText(static_cast<std::int64_t>(noon)), "12:00");
        const auto schedule = scheduleAt(c.place, noon);
        ASSERT_TRUE(schedule);
        for (const PrayerInfo& prayer : schedule->prayers) {
            const auto instant = static_cast<std::int64_t>(prayer.time);
            EXPECT_EQ(calendarOffset(timeZone, prayer.time), test::SystemLocalTime::utcOffset(instant));
            // The formatted clock text must equal the C library's, so a wrong offset in the
            // calendar would show here.
            EXPECT_EQ(DateFormatter("HH:mm", timeZone, "en_US").string(prayer.time),
                      test::SystemLocalTime::clockText(instant))
                << rawValue(prayer.id);
            // Every prayer lies on the requested local date.
            EXPECT_TRUE(localDay(timeZone, prayer.time) == c.day) << rawValue(prayer.id);
        }
    }
    // Egypt keeps summer time again: Dhuhr in July is just after one o'clock.
    const Place cairo{"Cairo", "Africa/Cairo", 30.0444, 31.2357};
    const auto july = scheduleAt(cairo, localInstant(zone(cairo.zone), {2026, 7, 15, 12, 0, 0}));
    ASSERT_TRUE(july);
    // The first four characters "13:0" place Dhuhr between 13:00 and 13:09.
    EXPECT_EQ(DateFormatter("HH:mm", zone(cairo.zone), "en_US").string(july->prayers[2].time).substr(0, 4), "13:0");
}

// Days on which the clock springs forward or falls back (Santiago's and Beirut's at midnight):
// the schedule's day starts and ends where the zoneinfo says, and holds that day's prayers.
TEST_F(PrayerTimesServiceTest, DaylightSavingDaysBeginAndEndWhereTheZoneinfoSays)
{
    using namespace std::chrono;
    const Place newYork{"New York", "America/New_York", 40.7128, -74.0060};
    const Place santiago{"Santiago", "America/Santiago", -33.4489, -70.6693};
    const Place beirut{"Beirut", "Asia/Beirut", 33.8938, 35.5018};
    const std::pair<Place, year_month_day> cases[] = {
        {newYork, March / 8 / 2026},   {newYork, November / 1 / 2026},  {santiago, April / 4 / 2026},
        {santiago, September / 6 / 2026}, {beirut, March / 29 / 2026}, {beirut, October / 24 / 2026},
    };
    for (const auto& [place, day] : cases) {
        SCOPED_TRACE(testing::Message() << place.name << " " << unsigned(day.month()) << "/" << unsigned(day.day()));
        const TimeZone timeZone = zone(place.zone);
        const Calendar calendar = Calendar::gregorian(timeZone);
        const test::SystemLocalTime system(place.zone);
        const double noon = localInstant(timeZone, {int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())), 12, 0, 0});
        // Start of the day holding noon, then the start of the day after it.
        const double start = calendar.startOfDay(noon).value();
        const double next = calendar.startOfDay(calendar.addingDays(start, 1).value()).value();
        EXPECT_EQ(start, test::SystemLocalTime::dayStart(static_cast<std::int64_t>(noon)));
        // Twenty hours after noon lands on the next morning even on a 23- or 25-hour day.
        EXPECT_EQ(next, test::SystemLocalTime::dayStart(static_cast<std::int64_t>(noon) + 20 * 3600));
        EXPECT_NE(next - start, 86400) << "a day of 23 or 25 hours";
        // The first second, the last second and the first second of the next day.
        const auto atStart = scheduleAt(place, start);
        const auto atEnd = scheduleAt(place, next - 1);
        const auto following = scheduleAt(place, next);
        ASSERT_TRUE(atStart && atEnd && following);
        // Any instant within the local day gives the same schedule, and the next day's start gives
        // another.
        EXPECT_EQ(timesOf(*atStart), timesOf(*atEnd));
        EXPECT_NE(timesOf(*atEnd), timesOf(*following));
        for (const PrayerInfo& prayer : atStart->prayers)
            EXPECT_TRUE(localDay(timeZone, prayer.time) == day) << rawValue(prayer.id);
    }
}

TEST_F(PrayerTimesServiceTest, ADayWithoutCompleteTimesLogsTheCoordinatesAndGivesNothing)
{
    // At 80 degrees north in late June the sun does not set, so the astronomy cannot give a full
    // set of times.
    const Place arctic{"Arctic", "UTC", 80, 15.25};
    const double midsummer = localInstant(zone(arctic.zone), {2025, 6, 25, 12, 0, 0});
    EXPECT_FALSE(scheduleAt(arctic, midsummer));
    ASSERT_EQ(log->entries().size(), 1u);
    const LogEntry& entry = log->entries().front();
    EXPECT_EQ(entry.subsystem, "com.zelmor.prayer");
    EXPECT_EQ(entry.category, "prayer");
    EXPECT_EQ(entry.level, LogLevel::error);
    // The expected message shows the coordinates rounded to one decimal before formatting: 15.25
    // appears as 15.300000.
    EXPECT_EQ(entry.message, "PrayerTimes init failed for 80.000000,15.300000");
}

TEST_F(PrayerTimesServiceTest, AnInstantWithoutACalendarDayLogsAndGivesNothing)
{
    const Place mecca{"Mecca", "Asia/Riyadh", 21.4225, 39.8262};
    // A NaN instant has no calendar day, and the failure goes to the same log message with the
    // coordinates rounded the same way.
    EXPECT_FALSE(scheduleAt(mecca, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(log->messages(), std::vector<std::string>{"PrayerTimes init failed for 21.400000,39.800000"});
}

}  // namespace
}  // namespace zelmor
