/*
 * Tests time zone rules read from the system's compiled zone files. PosixTimeZoneRule parses and
 * evaluates the rule strings that end those files, ZoneRules combines a file's listed changes with
 * that rule, and SystemZoneInfo finds files by zone name and names the host's zone. Expected
 * instants come from utc, and the broad agreement test compares each zone with the C library's own
 * local time while a SystemLocalTime for that zone is alive. Damaged files, cut by hand or edited
 * at random, must give the typed error or usable rules.
 */
#include "platform/timezones/SystemZoneInfo.h"
#include "platform/timezones/ZoneRules.h"
#include "support/SystemLocalTime.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace zelmor {
namespace {

using test::SystemLocalTime;

// Instants of the form YYYY-MM-DDTHH:MM:SSZ.
std::int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // timegm reads the fields as UTC, so utc(2040, 3, 11, 7) is 07:00 UTC that day and utc(1970,
    // 1, 1) is 0.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return ::timegm(&parts);
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Every zone and link the system's tzdata names.
std::vector<std::string> systemZoneNames()
{
    // Lines in tzdata.zi start with a kind. "Z name ..." declares a zone and "L target name"
    // declares a link, so a link's own name is its second word. All other lines are skipped.
    std::ifstream source(std::string(SystemZoneInfo::systemFolder) + "/tzdata.zi");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(source, line)) {
        std::istringstream words(line);
        std::string kind, first, second;
        words >> kind >> first >> second;
        if (kind == "Z")
            names.push_back(first);
        else if (kind == "L")
            names.push_back(second);
    }
    return names;
}

TEST(PosixTimeZoneRuleTest, ReadsTheFormsTheFootersUseAndRefusesOthers)
{
    // Accepted forms include angle-bracket names and an offset with minutes. They also include
    // rules by month, week and day (M), by day 1..365 without February 29th (J) and by day 0..365
    // (a plain number), times past 24 hours or below zero, and a daylight name with no rules.
    for (const char* text : {"UTC0", "<+05>-5", "<-0330>3:30", "EST5EDT,M3.2.0,M11.1.0", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
                             "<-04>4<-03>,M9.1.6/24,M4.1.6/24", "IST-2IDT,M3.4.4/26,M10.5.0", "IST-1GMT0,M10.5.0,M3.5.0/1",
                             "EST5EDT4,0/0,J365/25", "AAA3BBB,0/0,365/25:30:15", "EST5EDT"})
        EXPECT_TRUE(PosixTimeZoneRule::parse(text)) << text;
    // Refused: names under three letters, and bracketed names that are unclosed or empty. Also
    // refused: a missing offset, a single rule, month 13, week 6, weekday 7, J0, day 366, a time
    // of 168 hours, an offset of 25 hours, 60 minutes, and trailing text or a trailing space.
    for (const char* text : {"", "U0", "UTC", "<+05-5", "<>-5", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0",
                             "EST5EDT,M3.6.0,M11.1.0", "EST5EDT,M3.2.7,M11.1.0", "EST5EDT,J0,J365", "EST5EDT,0,366",
                             "EST5EDT,M3.2.0/168,M11.1.0", "EST25", "EST5:60", "EST5EDT,M3.2.0,M11.1.0x", "EST5 "})
        EXPECT_FALSE(PosixTimeZoneRule::parse(text)) << text;
}

// One clock change of a rule: the instant it happens, the offset just before it, and the offset
// from then on.
struct FooterCase {
    const char* rule;
    std::int64_t change;  // a change of the clock
    std::int32_t before;  // offsets in seconds east
    std::int32_t after;
};

TEST(PosixTimeZoneRuleTest, ChangesFallWhereTheRuleSaysInAnyYear)
{
    // Each instant is the local time converted with the offset in force before the change. The
    // September 2050 start is 24:00 at -04:00 on the 3rd, which is 04:00 UTC on the 4th. The April
    // end is 24:00 at -03:00 on Saturday the 2nd, which is 03:00 UTC on the 3rd.
    const std::vector<FooterCase> cases = {
        // Second Sunday of March 2040 (the 11th), 02:00 EST; first Sunday of November, 02:00 EDT.
        {"EST5EDT,M3.2.0,M11.1.0", utc(2040, 3, 11, 7), -5 * 3600, -4 * 3600},
        {"EST5EDT,M3.2.0,M11.1.0", utc(2040, 11, 4, 6), -4 * 3600, -5 * 3600},
        // Last Sunday of March 2041 (the 31st) at -01:00 local time: 23:00 on the Saturday, 01:00 UTC.
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", utc(2041, 3, 31, 1), -2 * 3600, -3600},
        // 24:00 on the first Saturday of September 2050 (the 3rd) in the south.
        {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", utc(2050, 9, 4, 4), -4 * 3600, -3 * 3600},
        {"<-04>4<-03>,M9.1.6/24,M4.1.6/24", utc(2050, 4, 3, 3), -3 * 3600, -4 * 3600},
        // J60 is March 1st in a leap year too; day 59 counts from 0, so is February 29th in 2044.
        {"AAA3BBB,J60/0,J300/0", utc(2044, 3, 1, 3), -3 * 3600, -2 * 3600},
        {"AAA3BBB,59/0,300/0", utc(2044, 2, 29, 3), -3 * 3600, -2 * 3600},
    };
    // The 40-day steps reach the same change from farther off. This holds only because each case's
    // neighbouring changes are months away.
    for (const FooterCase& c : cases) {
        const auto rule = PosixTimeZoneRule::parse(c.rule).value();
        EXPECT_EQ(rule.clockAt(c.change - 1).utcOffset, c.before) << c.rule;
        EXPECT_EQ(rule.clockAt(c.change).utcOffset, c.after) << c.rule;
        EXPECT_EQ(rule.changeAfter(c.change - 1).value().at, c.change) << c.rule;
        EXPECT_EQ(rule.changeAfter(c.change - 40 * 86400).value().at, c.change) << c.rule;
        EXPECT_EQ(rule.changeAtOrBefore(c.change).value().at, c.change) << c.rule;
        EXPECT_EQ(rule.changeAtOrBefore(c.change + 40 * 86400).value().at, c.change) << c.rule;
        // The next change switches back, so its clock has the offset from before this change.
        EXPECT_EQ(rule.changeAfter(c.change).value().clock.utcOffset, c.before) << c.rule;
    }
}

TEST(PosixTimeZoneRuleTest, DaylightTimeAllYearHasNoChanges)
{
    // Daylight time starts at 00:00 EST on January 1st, which is 05:00 UTC. It ends at 25:00 EDT
    // on December 31st, which is also 05:00 UTC on January 1st. The end meets the next start, so
    // standard time never returns, and LocalClock holds the -4 hour offset with 3600 seconds of
    // saving.
    const auto rule = PosixTimeZoneRule::parse("EST5EDT4,0/0,J365/25").value();
    for (const std::int64_t instant : {utc(2030, 1, 1), utc(2030, 6, 1), utc(2030, 12, 31, 23, 59, 59)})
        EXPECT_EQ(rule.clockAt(instant), (LocalClock{-4 * 3600, 3600}));
    EXPECT_FALSE(rule.changeAfter(utc(2030, 6, 1)));
    EXPECT_FALSE(rule.changeAtOrBefore(utc(2030, 6, 1)));
}

TEST(ZoneRulesTest, EveryZoneOfTheSystemAgreesWithTheCLibrary)
{
    const std::vector<std::string> names = systemZoneNames();
    // Requiring more than 400 names makes a missing or empty tzdata.zi fail instead of passing
    // with nothing checked.
    ASSERT_GT(names.size(), 400u);
    const SystemZoneInfo zoneInfo;
    // A fixed seed gives the same random instants on every run.
    std::mt19937_64 random(20261212);
    std::uniform_int_distribution<std::int64_t> anyInstant(utc(1900, 1, 1), utc(2200, 1, 1));
    for (const std::string& name : names) {
        const auto rules = zoneInfo.rules(name);
        ASSERT_TRUE(rules) << name;
        const SystemLocalTime local(name);
        std::vector<std::int64_t> instants;
        // Each listed change after 1900 is checked on both sides: one second before it and at it.
        for (const ClockChange& change : rules->listedChanges())
            if (change.at > utc(1900, 1, 1))
                instants.insert(instants.end(), {change.at - 1, change.at});
        // Past the listed changes the footer answers: every week to 2060, then at random.
        for (std::int64_t instant = utc(2036, 1, 1, 12); instant < utc(2060, 1, 1); instant += 7 * 86400 + 3600)
            instants.push_back(instant);
        for (int i = 0; i < 200; ++i)
            instants.push_back(anyInstant(random));
        int disagreements = 0;
        // The count grows only on a disagreement. Only the first three disagreements of a zone are
        // reported, which is enough to fail the test without flooding the log.
        for (const std::int64_t instant : instants)
            if (rules->clockAt(instant).utcOffset != SystemLocalTime::utcOffset(instant) && ++disagreements <= 3)
                ADD_FAILURE() << name << " at " << instant << ": " << rules->clockAt(instant).utcOffset << " against "
                              << SystemLocalTime::utcOffset(instant);
    }
}

TEST(ZoneRulesTest, ChangesAfterAndBeforeWalkTheListAndTheFooterAlike)
{
    const auto rules = SystemZoneInfo().rules("America/New_York").value();
    // The footer must exist, because the walk past 2037 depends on it.
    ASSERT_TRUE(rules.footer());
    // Walk forward from 2030 to 2045, across the end of the listed changes (2037).
    std::vector<std::int64_t> forward;
    // Each step asks for the change after the last one found, so no change is met twice.
    for (auto change = rules.changeAfter(utc(2030, 1, 1)); change && change->at < utc(2045, 1, 1);
         change = rules.changeAfter(change->at))
        forward.push_back(change->at);
    // Two changes a year from 2030 through 2044 make 30. The first is 02:00 EST on March 10th,
    // 2030, and the last is 02:00 EDT on November 6th, 2044.
    ASSERT_EQ(forward.size(), 30u);
    EXPECT_EQ(forward.front(), utc(2030, 3, 10, 7));
    EXPECT_EQ(forward.back(), utc(2044, 11, 6, 6));
    std::vector<std::int64_t> backward;
    // Stepping to at - 1 moves past the change just found. Inserting at the front puts the
    // backward walk into the same rising order as the forward one.
    for (auto change = rules.changeAtOrBefore(utc(2045, 1, 1)); change && change->at >= utc(2030, 1, 1);
         change = rules.changeAtOrBefore(change->at - 1))
        backward.insert(backward.begin(), change->at);
    EXPECT_EQ(backward, forward);
    // Every reported change must actually alter the clock.
    for (const std::int64_t at : forward)
        EXPECT_NE(rules.clockAt(at), rules.clockAt(at - 1)) << at;
}

TEST(ZoneRulesTest, DaylightSavingIsTheDistanceFromStandardTime)
{
    const auto london = SystemZoneInfo().rules("Europe/London").value();
    // LocalClock holds the UTC offset and then the daylight saving, both in seconds. The 2050
    // instant lies past the listed changes, so it tests the footer.
    EXPECT_EQ(london.clockAt(utc(2026, 7, 1)), (LocalClock{3600, 3600}));
    EXPECT_EQ(london.clockAt(utc(2026, 1, 1)), (LocalClock{0, 0}));
    EXPECT_EQ(london.clockAt(utc(2050, 7, 1)), (LocalClock{3600, 3600}));
    // Lord Howe Island moves its clock by half an hour.
    const auto lordHowe = SystemZoneInfo().rules("Australia/Lord_Howe").value();
    // January is summer there: +11:00 with 30 minutes of saving, which makes standard time +10:30.
    EXPECT_EQ(lordHowe.clockAt(utc(2026, 1, 1)), (LocalClock{11 * 3600, 1800}));
    EXPECT_EQ(lordHowe.clockAt(utc(2045, 1, 1)), (LocalClock{11 * 3600, 1800}));
}

TEST(ZoneRulesTest, DamagedFilesAreRefusedAndNeverReadOutside)
{
    const std::string paris = fileBytes(std::string(SystemZoneInfo::systemFolder) + "/Europe/Paris");
    // The system's Europe/Paris file must decode cleanly before it serves as the base for damage.
    ASSERT_NO_THROW(ZoneRules::decode(paris));
    // "no footer" cuts at the newline before the last line, which drops the rule text. "unreadable
    // footer" keeps that newline and puts there a rule with only a start, a form the parse test
    // refuses.
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"other magic", "TZix" + paris.substr(4)},
        {"cut in the header", paris.substr(0, 30)},
        {"cut in the data", paris.substr(0, paris.size() / 2)},
        {"no footer", paris.substr(0, paris.rfind('\n', paris.size() - 2))},
        {"unreadable footer", paris.substr(0, paris.rfind('\n', paris.size() - 2) + 1) + "CET-1CEST,M3.5.0\n"},
    };
    for (const auto& [name, bytes] : damaged)
        EXPECT_THROW(ZoneRules::decode(bytes), ZoneInfoDataError) << name;

    // Random damage: each result is rules or the typed error, and nothing reads past the bytes.
    std::mt19937 random(28);
    // Each round makes one to four byte edits anywhere, header included. Every fifth round also
    // cuts the file to a random shorter length.
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = paris;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < edits; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        if (round % 5 == 0)
            bytes.resize(random() % bytes.size());
        try {
            // Rules that decode must also survive lookups, and random() times 3 reaches instants
            // of about 1.3e10 seconds. Any exception other than ZoneInfoDataError escapes and
            // fails the test.
            const ZoneRules rules = ZoneRules::decode(bytes);
            (void)rules.clockAt(static_cast<std::int64_t>(random()) * 3);
            (void)rules.changeAfter(0);
        } catch (const ZoneInfoDataError&) {
        }
    }
}

TEST(SystemZoneInfoTest, NamesThatLeaveTheFolderOrAreNoZonesGiveNothing)
{
    const SystemZoneInfo zoneInfo;
    for (const char* name : {"UTC", "Europe/Paris", "America/Ciudad_Juarez", "America/Coyhaique", "Etc/GMT-5"})
        EXPECT_TRUE(zoneInfo.rules(name)) << name;
    // Refused: empty names, folder names, absolute paths, any ".." or empty component, the posix
    // and right subtrees, and table and data files in the folder. Also refused: a trailing space
    // and unknown names.
    for (const char* name : {"", "Europe", "Europe/", "/etc/passwd", "../zoneinfo/UTC", "Europe/../UTC", "Europe//Paris",
                             "posix/Europe/Paris", "right/Europe/Paris", "zone1970.tab", "tzdata.zi", "Europe/Paris ",
                             "Mars/Olympus_Mons"})
        EXPECT_FALSE(zoneInfo.rules(name)) << name;

    // A folder of its own holds a file with a plausible start and nothing more. rules must report
    // it as absent rather than throw.
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "Test");
    std::ofstream(folder.path() / "Test" / "Damaged") << "TZif2 and nothing else";
    EXPECT_FALSE(SystemZoneInfo(folder.path()).rules("Test/Damaged"));
}

TEST(SystemZoneInfoTest, TheHostZoneIsTheOneTZNames)
{
    const SystemZoneInfo zoneInfo;
    // TZ may name a zone, a zone after a leading colon, or a file path under the system folder,
    // and the path gives the name relative to that folder. A POSIX rule string or an unknown name
    // gives no zone name.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"America/Ciudad_Juarez", "America/Ciudad_Juarez"},
        {":Asia/Almaty", "Asia/Almaty"},
        {std::string(SystemZoneInfo::systemFolder) + "/Africa/Cairo", "Africa/Cairo"},
        {"<+03>-3", std::nullopt},
        {"Mars/Olympus_Mons", std::nullopt},
    };
    for (const auto& [tz, expected] : cases) {
        // hostZoneName is asked while local, built from this TZ value, is still alive.
        const SystemLocalTime local(tz);
        EXPECT_EQ(zoneInfo.hostZoneName(), expected) << tz;
    }
}

}  // namespace
}  // namespace zelmor
