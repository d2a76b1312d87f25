/*
 * Checks time-zone lookup, the Gregorian and Islamic calendars and the date formatter against
 * fixed instants, counted as seconds since 1970-01-01T00:00Z. Instants go in through
 * Calendar::date from wall-clock components in a named zone. They come back out through
 * components, weekday, startOfDay, addingDays or DateFormatter::string, so most tests are round
 * trips through one calendar or comparisons between two zones. The tests that set the process's TZ
 * variable by hand put it back before they end, and the one that installs an AppLog sink removes
 * it, because both are shared by every test in the process.
 */
#include "core/Calendar.h"

#include "core/AppLog.h"
#include "support/CapturingLogSink.h"
#include "support/SystemLocalTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace zelmor {
namespace {

// Turns an identifier into a zone or throws, so a typo in a test's table fails that test at once
// instead of handing an empty optional to a calendar.
TimeZone zone(const char* identifier)
{
    const auto found = TimeZone::named(identifier);
    if (!found)
        throw std::runtime_error(std::string("unknown zone ") + identifier);
    return *found;
}

// Builds the instant for a wall time in the given zone; tests call it with "UTC" so that expected
// instants can be written as readable dates. value() throws if the components cannot be placed.
double instant(const char* zoneIdentifier, DateComponents components)
{
    return Calendar::gregorian(zone(zoneIdentifier)).date(components).value();
}

// 2025-03-01T12:34:56Z, a Saturday.
constexpr double march1st2025 = 1740832496;

// Accepted identifiers must come back unchanged, while empty, misspelled or invented ones give
// nullopt. Paris and Berlin use the same UTC offsets, so their inequality shows that zones compare
// by identifier.
TEST(TimeZoneTest, KnownIdentifiersAreAcceptedAndComparedByIdentifier)
{
    for (const char* identifier : {"UTC", "Europe/Paris", "Asia/Riyadh", "America/Santiago", "Asia/Calcutta"})
        EXPECT_EQ(TimeZone::named(identifier).value().identifier(), identifier);
    for (const char* identifier : {"", "Mars/Olympus_Mons", "Europe/Pariss", "Etc/Unknown", "not a zone"})
        EXPECT_EQ(TimeZone::named(identifier), std::nullopt) << identifier;
    EXPECT_EQ(TimeZone::named("UTC"), TimeZone::utc());
    EXPECT_NE(zone("Europe/Paris"), zone("Europe/Berlin"));
}

TEST(TimeZoneTest, CurrentFollowsTheSystemSetting)
{
    // The old TZ value is copied into a string before it is overwritten, because the pointer
    // getenv returns need not stay valid after setenv.
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "Asia/Tokyo", 1);
    // current() is asked again after each change, so it must read the setting on every call rather
    // than once.
    EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
    ::setenv("TZ", "America/Chicago", 1);
    EXPECT_EQ(TimeZone::current().identifier(), "America/Chicago");
    // Restores the old value, or removes TZ if it was unset. The checks above are EXPECTs, which
    // do not leave the test early, so this line runs even when they fail.
    saved ? ::setenv("TZ", saved->c_str(), 1) : ::unsetenv("TZ");
}

// With the system's local time set to one of these zones, which ICU's built-in data lacks,
// current() must still report that identifier.
TEST(TimeZoneTest, ZonesNewerThanICUsBuiltInCopyAreKnownAndCurrent)
{
    for (const char* identifier : {"America/Ciudad_Juarez", "America/Coyhaique"})
        EXPECT_EQ(TimeZone::named(identifier).value().identifier(), identifier);
    const test::SystemLocalTime system("America/Ciudad_Juarez");
    EXPECT_EQ(TimeZone::current().identifier(), "America/Ciudad_Juarez");
}

TEST(TimeZoneTest, ANameOnlyICUKnowsKeepsICUsRulesAndIsLoggedOnce)
{
    // The capturing sink collects what the lookups log, so the test can count the entries.
    const auto log = std::make_shared<CapturingLogSink>();
    AppLog::setSink(log);
    // ICU's short name for India's zone; the system's tzdata has no such file.
    const auto india = TimeZone::named("IST");
    ASSERT_TRUE(india);
    // At instant 0, 00:00 UTC plus India's 5 h 30 min offset gives 05:30 on 1 January 1970, both
    // from the calendar and from the formatter.
    EXPECT_EQ(Calendar::gregorian(*india).components(0), (DateComponents{1970, 1, 1, 5, 30, 0}));
    EXPECT_EQ(DateFormatter("HH:mm", *india, "en_US").string(0), "05:30");
    // A second lookup of the same name must not add an entry; the count checked below stays at
    // one.
    EXPECT_TRUE(TimeZone::named("IST"));
    AppLog::setSink(nullptr);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].category, "location");
    EXPECT_EQ(log->entries()[0].message,
              "No rules for IST in the system's time-zone data; using ICU's built-in ones");
}

// Where the rules changed after ICU's copy was made (2022), the system's tzdata answers.
TEST(TimeZoneTest, CalendarsAndFormattersFollowTheSystemsRules)
{
    // clockText is the expected local time as HH:mm; the hour checks below read its leading
    // digits.
    struct Case {
        const char* zone;
        double instant;
        const char* clockText;
    };
    const Case cases[] = {
        {"Asia/Almaty", 1784116800, "17:00"},         // 2026-07-15T12:00Z, UTC+5 since 2024
        {"Africa/Cairo", 1784116800, "15:00"},        // summer time again since 2023
        {"America/Mexico_City", 1784116800, "06:00"}, // no summer time since 2022
        {"America/Asuncion", 1784116800, "09:00"},    // UTC-3 all year since 2024
    };
    for (const Case& c : cases) {
        const TimeZone zone = TimeZone::named(c.zone).value();
        const test::SystemLocalTime system(c.zone);
        // Three separate routes must agree: the C library's local time under the system's tzdata,
        // the formatter, and both calendars' components.
        EXPECT_EQ(test::SystemLocalTime::clockText(static_cast<std::int64_t>(c.instant)), c.clockText) << c.zone;
        EXPECT_EQ(DateFormatter("HH:mm", zone, "en_US").string(c.instant), c.clockText) << c.zone;
        // std::stoi stops at the colon, so "17:00" gives 17 to compare with the hour component.
        EXPECT_EQ(Calendar::gregorian(zone).components(c.instant).value().hour, std::stoi(c.clockText)) << c.zone;
        EXPECT_EQ(Calendar::islamic(zone).components(c.instant).value().hour, std::stoi(c.clockText)) << c.zone;
        const auto local = Calendar::gregorian(zone).components(c.instant).value();
        // Converting the components back must give the same instant, which shows that date and
        // components apply the same offset rules.
        EXPECT_EQ(Calendar::gregorian(zone).date(local), c.instant) << c.zone;
    }
}

// One row of the components table. weekday counts 1 for Sunday up to 7 for Saturday, as the epoch
// row (a Thursday, 5) and the Saturday rows (7) show.
struct ComponentsCase {
    std::string name;
    double instant;
    const char* zone;
    DateComponents expected;
    int weekday;
};

TEST(CalendarTest, GregorianComponentsAndWeekdayInAZone)
{
    // Kolkata is UTC+5:30, so 12:34:56Z reads 18:04:56. Honolulu at UTC−10 reads 02:34:56 on the
    // same day. The shared instant of the next two rows reads 03:00 on the 28th in Riyadh (UTC+3)
    // and 16:00 on the 27th in Los Angeles (UTC−8), so their weekdays differ by one. The −0.5 row
    // shows that the fraction is floored to the earlier second, 23:59:59 on 31 December 1969, and
    // not cut towards 1970.
    const std::vector<ComponentsCase> cases = {
        {"epoch", 0, "UTC", {1970, 1, 1, 0, 0, 0}, 5},
        {"halfHourZone", march1st2025, "Asia/Kolkata", {2025, 3, 1, 18, 4, 56}, 7},
        {"previousDayWest", march1st2025, "Pacific/Honolulu", {2025, 3, 1, 2, 34, 56}, 7},
        {"fractionDropped", -0.5, "UTC", {1969, 12, 31, 23, 59, 59}, 4},
        {"fridayInRiyadhThursdayInLosAngeles", 1740700800, "Asia/Riyadh", {2025, 2, 28, 3, 0, 0}, 6},
        {"thursdayInLosAngeles", 1740700800, "America/Los_Angeles", {2025, 2, 27, 16, 0, 0}, 5},
        {"leapDay", 1709208000, "UTC", {2024, 2, 29, 12, 0, 0}, 5},
    };
    for (const auto& c : cases) {
        const auto calendar = Calendar::gregorian(zone(c.zone));
        EXPECT_EQ(calendar.components(c.instant), c.expected) << c.name;
        EXPECT_EQ(calendar.weekday(c.instant), c.weekday) << c.name;
    }
}

// given may hold out-of-range fields; expected is what components returns for the instant that
// date builds from them.
struct CarryCase {
    std::string name;
    DateComponents given;
    DateComponents expected;
};

TEST(CalendarTest, DateCarriesFieldsOutsideTheirRange)
{
    // Overflow and underflow carry into the next larger field. Month 13 of 2024 is January 2025,
    // day 0 of March is the last day of February (28, or 29 in 2024), and hour −1 on 1 January
    // borrows from the previous year.
    const std::vector<CarryCase> cases = {
        {"month13", {2024, 13, 5, 10, 0, 0}, {2025, 1, 5, 10, 0, 0}},
        {"month0", {2024, 0, 5, 10, 0, 0}, {2023, 12, 5, 10, 0, 0}},
        {"day0", {2025, 3, 0, 0, 0, 0}, {2025, 2, 28, 0, 0, 0}},
        {"day0LeapYear", {2024, 3, 0, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}},
        {"day32", {2025, 1, 32, 0, 0, 0}, {2025, 2, 1, 0, 0, 0}},
        {"hour25", {2025, 12, 31, 25, 0, 0}, {2026, 1, 1, 1, 0, 0}},
        {"hourMinusOne", {2025, 1, 1, -1, 45, 0}, {2024, 12, 31, 23, 45, 0}},
        {"minute60", {2025, 6, 30, 23, 60, 0}, {2025, 7, 1, 0, 0, 0}},
        {"secondMinusOne", {2025, 1, 1, 0, 0, -1}, {2024, 12, 31, 23, 59, 59}},
    };
    // None of these wall times falls on a daylight-saving change in Paris, so carrying alone
    // decides each result.
    const auto calendar = Calendar::gregorian(zone("Europe/Paris"));
    for (const auto& c : cases) {
        const auto built = calendar.date(c.given);
        // The row stops here if date cannot build an instant, since components needs one.
        ASSERT_TRUE(built) << c.name;
        EXPECT_EQ(calendar.components(*built), c.expected) << c.name;
    }
}

TEST(CalendarTest, DateOfWallTimesAroundDaylightSavingChanges)
{
    // New York is UTC−5 in winter (EST) and UTC−4 in summer (EDT). 03:30 EDT is 07:30Z, and the
    // first 01:30 on 3 November is still EDT, 05:30Z, where the second would be 06:30Z.
    const auto newYork = Calendar::gregorian(zone("America/New_York"));
    // 02:30 does not exist on 10 March 2024: it moves forward by the hour gap to 03:30 EDT.
    EXPECT_EQ(newYork.date({2024, 3, 10, 2, 30, 0}), instant("UTC", {2024, 3, 10, 7, 30, 0}));
    // 01:30 happens twice on 3 November 2024: the first time, still EDT.
    EXPECT_EQ(newYork.date({2024, 11, 3, 1, 30, 0}), instant("UTC", {2024, 11, 3, 5, 30, 0}));
}

// One row of the day-boundary table; hoursUntilNextStart is multiplied by 3600 and compared with
// the gap between this day's start and the next day's start.
struct DayCase {
    std::string name;
    const char* zone;
    DateComponents inside;       // a wall time within the day
    DateComponents start;        // where the day starts, in the zone
    double hoursUntilNextStart;  // the day's length
};

TEST(CalendarTest, StartOfDayAndNextDayFollowTheZonesClock)
{
    // New York loses an hour on 10 March 2024 and gains one on 3 November, giving days of 23 and
    // 25 hours; the Riyadh row is given a wall time that is already the day's start.
    const std::vector<DayCase> cases = {
        {"ordinaryDay", "Europe/Paris", {2025, 6, 15, 13, 20, 5}, {2025, 6, 15, 0, 0, 0}, 24},
        {"springForward23Hours", "America/New_York", {2024, 3, 10, 20, 0, 0}, {2024, 3, 10, 0, 0, 0}, 23},
        {"fallBack25Hours", "America/New_York", {2024, 11, 3, 23, 59, 59}, {2024, 11, 3, 0, 0, 0}, 25},
        {"exactlyMidnight", "Asia/Riyadh", {2025, 3, 10, 0, 0, 0}, {2025, 3, 10, 0, 0, 0}, 24},
        // Midnight is skipped on these days: the day starts at the first instant that exists, 01:00.
        {"santiagoNoMidnight", "America/Santiago", {2024, 9, 8, 12, 0, 0}, {2024, 9, 8, 1, 0, 0}, 23},
        {"havanaNoMidnight", "America/Havana", {2024, 3, 10, 12, 0, 0}, {2024, 3, 10, 1, 0, 0}, 23},
        {"beirutNoMidnight", "Asia/Beirut", {2024, 3, 31, 0, 30, 0}, {2024, 3, 31, 1, 0, 0}, 23},
        // The day after Santiago's clocks go back at midnight has 25 hours.
        {"santiagoRepeatedHour", "America/Santiago", {2024, 4, 6, 12, 0, 0}, {2024, 4, 6, 0, 0, 0}, 25},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the row name to every failure below, including failures of the
        // ASSERTs.
        SCOPED_TRACE(c.name);
        const auto calendar = Calendar::gregorian(zone(c.zone));
        const double inside = calendar.date(c.inside).value();
        const auto start = calendar.startOfDay(inside);
        ASSERT_TRUE(start);
        EXPECT_EQ(calendar.components(*start), c.start);
        EXPECT_LE(*start, inside);
        // Subtracting one from the day number works here only because every row's start day is
        // above 1; a row on the 1st of a month would need the previous month's length.
        EXPECT_EQ(calendar.components(*start - 1).value().day, c.start.day - 1) << "a second earlier is the day before";
        // The next start is found from the same wall time one day later, not by adding 86400
        // seconds, so 23- and 25-hour days are measured as the zone's clock counts them.
        const auto nextStart = calendar.startOfDay(calendar.addingDays(inside, 1).value());
        ASSERT_TRUE(nextStart);
        EXPECT_EQ(*nextStart - *start, c.hoursUntilNextStart * 3600);
    }
}

TEST(CalendarTest, AddingDaysKeepsTheWallClockTime)
{
    const auto newYork = Calendar::gregorian(zone("America/New_York"));
    // From 20:00 on 9 March, one day later is 20:00 on 10 March, yet only 23 hours pass, because
    // New York's clocks went forward early that morning.
    const double saturdayEvening = newYork.date({2024, 3, 9, 20, 0, 0}).value();
    EXPECT_EQ(newYork.components(newYork.addingDays(saturdayEvening, 1).value()),
              (DateComponents{2024, 3, 10, 20, 0, 0}));
    EXPECT_EQ(newYork.addingDays(saturdayEvening, 1).value() - saturdayEvening, 23 * 3600);
    // Nine days back from 9 March 2024 crosses the leap day: day 9 − 9 is day 0 of March, which is
    // 29 February.
    EXPECT_EQ(newYork.components(newYork.addingDays(saturdayEvening, -9).value()),
              (DateComponents{2024, 2, 29, 20, 0, 0}));
    const auto utc = Calendar::gregorian(TimeZone::utc());
    EXPECT_EQ(utc.components(utc.addingDays(instant("UTC", {2024, 12, 31, 6, 0, 0}), 1).value()),
              (DateComponents{2025, 1, 1, 6, 0, 0}));
    // A fractional instant keeps its quarter second, and in UTC one day is exactly 86400 seconds.
    EXPECT_DOUBLE_EQ(utc.addingDays(100.25, 2).value(), 100.25 + 2 * 86400);
}

TEST(CalendarTest, InstantsThatAreNotFiniteGiveNothing)
{
    const auto calendar = Calendar::gregorian(TimeZone::utc());
    // NaN and both infinities must give nullopt, or an empty text from the formatter, rather than
    // some date.
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(calendar.components(bad), std::nullopt);
        EXPECT_EQ(calendar.weekday(bad), std::nullopt);
        EXPECT_EQ(calendar.startOfDay(bad), std::nullopt);
        EXPECT_EQ(calendar.addingDays(bad, 1), std::nullopt);
        EXPECT_EQ(DateFormatter("HH:mm", TimeZone::utc(), "en_US").string(bad), "");
    }
}

TEST(CalendarTest, IslamicCalendarDatesAndItsZone)
{
    // 26 February 2026 is 9 Ramadan 1447; the Hijri day changes at the zone's midnight.
    const double lateEveningUtc = instant("UTC", {2026, 2, 26, 20, 0, 0});
    const auto inUtc = Calendar::islamic(TimeZone::utc()).components(lateEveningUtc);
    ASSERT_TRUE(inUtc);
    EXPECT_EQ(inUtc->year, 1447);
    EXPECT_EQ(inUtc->month, 9);
    EXPECT_EQ(inUtc->day, 9);
    // 20:00 UTC is 05:00 on 27 February in Tokyo (UTC+9), past the zone's midnight, so there the
    // Hijri day is already the 10th.
    const auto inTokyo = Calendar::islamic(zone("Asia/Tokyo")).components(lateEveningUtc);
    ASSERT_TRUE(inTokyo);
    EXPECT_EQ(inTokyo->day, 10);
    // The first of Muharram follows the last of Dhul-Hijjah.
    const auto islamic = Calendar::islamic(TimeZone::utc());
    // The components here are Islamic: year 1447, month 1, day 1. Noon leaves twelve hours on
    // either side, so subtracting 86400 lands in the middle of the previous day, which must fall
    // in month 12 of 1446.
    const double newYear = islamic.date({1447, 1, 1, 12, 0, 0}).value();
    const auto eve = islamic.components(newYear - 86400);
    ASSERT_TRUE(eve);
    EXPECT_EQ(eve->year, 1446);
    EXPECT_EQ(eve->month, 12);
}

// The row holds a whole formatter, so each row brings its own pattern or styles, zone, locale and
// symbols.
struct FormatCase {
    std::string name;
    DateFormatter formatter;
    double instant;
    std::string expected;
};

// The formatter is taken by value and the changed copy is returned, so a row can be built in one
// expression and the caller's formatter is left as it was.
DateFormatter withSymbols(DateFormatter formatter, const char* am, const char* pm)
{
    formatter.setAmPmSymbols(am, pm);
    return formatter;
}

TEST(DateFormatterTest, PatternsAndStylesInAZoneAndLocale)
{
    // 13:05 in Riyadh (UTC+3) is 10:05Z, which is also London's clock in February, when London is
    // on UTC.
    const double fridayDhuhr = instant("Asia/Riyadh", {2025, 2, 28, 13, 5, 0});
    const double morning = instant("Asia/Riyadh", {2025, 2, 28, 9, 7, 0});
    const auto riyadh = zone("Asia/Riyadh");
    // The en_US medium/short style puts a narrow no-break space (U+202F) before PM, while de_DE
    // writes day.month.year with a 24-hour clock; the locale decides both, since no pattern is
    // given.
    const std::vector<FormatCase> cases = {
        {"24Hour", DateFormatter("HH:mm", riyadh, "en_US"), fridayDhuhr, "13:05"},
        {"24HourOtherZone", DateFormatter("HH:mm", zone("Europe/London"), "en_US"), fridayDhuhr, "10:05"},
        {"12Hour", DateFormatter("h:mm a", riyadh, "en_US"), fridayDhuhr, "1:05 PM"},
        {"12HourMorning", DateFormatter("h:mm a", riyadh, "en_US"), morning, "9:07 AM"},
        {"lowerCaseSymbols", withSymbols(DateFormatter("h:mm a", riyadh, "en_US"), "am", "pm"), fridayDhuhr, "1:05 pm"},
        {"gregorianDate", DateFormatter("MMM d, yyyy", riyadh, "en_US"), fridayDhuhr, "Feb 28, 2025"},
        {"mediumAndShort", DateFormatter(DateStyle::mediumStyle, DateStyle::shortStyle, riyadh, "en_US"), fridayDhuhr,
         "Feb 28, 2025, 1:05\u202FPM"},
        {"mediumAndShortGerman", DateFormatter(DateStyle::mediumStyle, DateStyle::shortStyle, riyadh, "de_DE"), fridayDhuhr,
         "28.02.2025, 13:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter.string(c.instant), c.expected) << c.name;
}

// Each formatter is used in both rounds, so a result reused between formatters that differ only in
// their AM/PM symbols or their zone would show up in one of them.
TEST(DateFormatterTest, FormattersThatDifferOnlyInOneSettingDoNotShareResults)
{
    const double noon = instant("UTC", {2025, 3, 1, 12, 0, 0});
    const DateFormatter plain("h:mm a", TimeZone::utc(), "en_US");
    const auto lower = withSymbols(plain, "am", "pm");
    const DateFormatter tokyo("h:mm a", zone("Asia/Tokyo"), "en_US");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(plain.string(noon), "12:00 PM");
        EXPECT_EQ(lower.string(noon), "12:00 pm");
        // Noon UTC is 21:00 in Tokyo.
        EXPECT_EQ(tokyo.string(noon), "9:00 PM");
    }
}

}  // namespace
}  // namespace zelmor
