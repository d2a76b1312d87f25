/*
 * Tests how server-supplied notification text is chosen, through copyHash, selectServerCopy and
 * isJumuah. copyHash is pinned to values for ASCII, multi-byte and emoji text, and to the unsigned
 * magnitude of its signed sum. selectServerCopy is checked to include a request by a rollout
 * ratio, one in six when the ratio is absent, default or not positive. It is also checked to pick
 * among the candidate texts for the request kind and prayer, to depend on the payload version and
 * request identifier, and to prefer a Jumu'ah list for Dhuhr on Friday in the given zone.
 */
#include "reminders/PrayerNotificationCopySelection.h"

#include <gtest/gtest.h>

#include <map>

namespace zelmor {
namespace {

using Kind = PrayerInfo::Kind;

TimeZone zone(const char* identifier)
{
    return TimeZone::named(identifier).value();
}

TEST(CopyHashTest, HashesUnicodeScalarsAndGivesTheMagnitude)
{
    // "abc" gives 97·961 + 98·31 + 99 = 96354, a base-31 sum over character values. The multi-byte
    // cases check that each Unicode scalar counts once, and 2147483648 is a magnitude no signed
    // 32-bit value can hold.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},
        {"abc", 96354},
        {"Zelmor Prayer", 1855501400},
        {"The quick brown fox", 1739336029},   // negative as a signed sum
        {"polygenelubricants", 2147483648u},   // the sum is exactly -2^31
        {"\xF0\x9F\x98\x80", 128512},          // one emoji scalar, not two UTF-16 units
        {"a\xF0\x9F\x98\x80" "b", 4077187},
        {"\xC3\xA9" "a", 7320},                // é is one scalar, not two bytes
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(copyHash(text), expected) << text;
}

PrayerNotificationCopyByPrayerPayload emptyByPrayer()
{
    return {};
}

// Builds a version "v1" payload from a rollout and the start and before15 text sets; before15
// defaults to an empty set.
PrayerNotificationCopyPayload copyWith(std::optional<PrayerNotificationCopyRollout> rollout,
                                       PrayerNotificationCopyKindPayload start,
                                       PrayerNotificationCopyKindPayload before15 = {})
{
    return PrayerNotificationCopyPayload{"v1", std::move(rollout), std::move(start), std::move(before15)};
}

std::string identifierFor(const char* day, const char* kind, const char* requestKind)
{
    // The day is only text inside the identifier and is not tied to the time passed alongside it.
    return std::string("com.zelmor.prayer.") + day + "." + kind + "." + requestKind;
}

// Thursday 6 March 2025, 12:30 in Karachi.
const TimeZone karachi = zone("Asia/Karachi");
const double thursdayNoon = Calendar::gregorian(zone("Asia/Karachi")).date({2025, 3, 6, 12, 30, 0}).value();
// 24 hours after thursdayNoon; the Friday test treats it as Friday 12:30 in Karachi.
const double fridayNoon = thursdayNoon + 86400;

TEST(SelectServerCopyTest, IncludesAndChoosesByVersionAndIdentifierAlone)
{
    // Expected choices worked out by hand from the hash rule: version "v1", one in six, three
    // common texts.
    const PrayerNotificationCopyPayload copy = copyWith(std::nullopt, {{"A", "B", "C"}, emptyByPrayer()},
                                                        {{"A", "B", "C"}, emptyByPrayer()});
    // 4 days × 5 prayers × 2 kinds make 40 requests; at one in six about 6.7 are expected, and
    // these 7 are the ones the hash admits.
    const std::map<std::string, std::string> expected{
        {identifierFor("2025-03-07", "fajr", "start"), "B"},
        {identifierFor("2025-03-07", "isha", "start"), "B"},
        {identifierFor("2025-03-08", "fajr", "before15"), "C"},
        {identifierFor("2025-03-08", "asr", "start"), "A"},
        {identifierFor("2025-03-09", "asr", "before15"), "A"},
        {identifierFor("2025-03-09", "maghrib", "before15"), "C"},
        {identifierFor("2025-03-10", "asr", "before15"), "A"},
    };
    int included = 0;
    for (const char* day : {"2025-03-07", "2025-03-08", "2025-03-09", "2025-03-10"}) {
        for (const char* kind : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            for (const char* requestKind : {"start", "before15"}) {
                const std::string identifier = identifierFor(day, kind, requestKind);
                const auto requestType = std::string(requestKind) == "start" ? PrayerNotificationRequestKind::start
                                                                             : PrayerNotificationRequestKind::before15;
                // Every call passes thursdayNoon, so inclusion and choice vary only with the
                // identifier and the kind looked up from it.
                const std::optional<std::string> text =
                    selectServerCopy(identifier, *prayerKind(kind), thursdayNoon, karachi, requestType, copy);
                const auto found = expected.find(identifier);
                if (found == expected.end()) {
                    EXPECT_EQ(text, std::nullopt) << identifier;
                } else {
                    EXPECT_EQ(text, found->second) << identifier;
                    ++included;
                }
                // Repeating the call checks that a given request gets the same result each time.
                EXPECT_EQ(text, selectServerCopy(identifier, *prayerKind(kind), thursdayNoon, karachi, requestType,
                                                 copy));
            }
        }
    }
    EXPECT_EQ(included, 7);
}

TEST(SelectServerCopyTest, ANewVersionReshufflesInclusionAndChoice)
{
    const PrayerNotificationCopyKindPayload texts{{"A", "B", "C"}, emptyByPrayer()};
    const auto select = [&](const char* version, std::optional<PrayerNotificationCopyRollout> rollout,
                            const char* kind) {
        PrayerNotificationCopyPayload copy = copyWith(rollout, texts);
        // Only the version changes between calls, so any difference in the result comes from the
        // version.
        copy.version = version;
        return selectServerCopy(identifierFor("2025-03-07", kind, "start"), *prayerKind(kind), thursdayNoon,
                                karachi, PrayerNotificationRequestKind::start, copy);
    };
    // One in six: Fajr is in under "v1" and out under "v2", Asr the other way round.
    EXPECT_EQ(select("v1", std::nullopt, "fajr"), "B");
    EXPECT_EQ(select("v2", std::nullopt, "fajr"), std::nullopt);
    EXPECT_EQ(select("v1", std::nullopt, "asr"), std::nullopt);
    EXPECT_EQ(select("v2", std::nullopt, "asr"), "A");
    // Everyone in: the choice moves too.
    EXPECT_EQ(select("v1", PrayerNotificationCopyRollout{1}, "fajr"), "B");
    // With Rollout{1} every request is included, and the version still changes which of the three
    // texts is picked.
    EXPECT_EQ(select("v2", PrayerNotificationCopyRollout{1}, "fajr"), "C");
}

TEST(SelectServerCopyTest, AMissingOrUnusableRatioMeansOneInSix)
{
    const PrayerNotificationCopyKindPayload texts{{"A", "B", "C"}, emptyByPrayer()};
    const std::string identifier = identifierFor("2025-03-07", "dhuhr", "start");  // excluded at 1 in 6
    const std::string includedAtSix = identifierFor("2025-03-08", "asr", "start");
    // A default rollout, 0 and -3 each behave like no rollout: the Dhuhr identifier stays out, and
    // the Asr one stays in with "A".
    for (const auto& rollout : std::vector<std::optional<PrayerNotificationCopyRollout>>{
             std::nullopt, PrayerNotificationCopyRollout{}, PrayerNotificationCopyRollout{0},
             PrayerNotificationCopyRollout{-3}}) {
        const auto copy = copyWith(rollout, texts);
        EXPECT_EQ(selectServerCopy(identifier, Kind::dhuhr, thursdayNoon, karachi,
                                   PrayerNotificationRequestKind::start, copy),
                  std::nullopt);
        EXPECT_EQ(selectServerCopy(includedAtSix, Kind::asr, thursdayNoon, karachi,
                                   PrayerNotificationRequestKind::start, copy),
                  "A");
    }
    // Rollout{1} admits the Dhuhr identifier that one in six left out.
    EXPECT_EQ(selectServerCopy(identifier, Kind::dhuhr, thursdayNoon, karachi, PrayerNotificationRequestKind::start,
                               copyWith(PrayerNotificationCopyRollout{1}, texts)),
              "A");
}

TEST(SelectServerCopyTest, UsesTheListOfTheRequestKindAndThePrayer)
{
    PrayerNotificationCopyByPrayerPayload start;
    start.Fajr = {"start fajr"};
    start.Asr = {"start asr"};
    PrayerNotificationCopyByPrayerPayload before15;
    before15.Fajr = {"early fajr"};
    // The common lists are empty, so only the per-prayer list for the request kind supplies
    // candidates. The same identifier is used throughout, so the kind arguments alone pick the
    // list.
    const auto copy = copyWith(PrayerNotificationCopyRollout{1}, {{}, start}, {{}, before15});
    const std::string id = identifierFor("2025-03-07", "fajr", "start");
    EXPECT_EQ(selectServerCopy(id, Kind::fajr, thursdayNoon, karachi, PrayerNotificationRequestKind::start, copy),
              "start fajr");
    EXPECT_EQ(selectServerCopy(id, Kind::fajr, thursdayNoon, karachi, PrayerNotificationRequestKind::before15, copy),
              "early fajr");
    EXPECT_EQ(selectServerCopy(id, Kind::asr, thursdayNoon, karachi, PrayerNotificationRequestKind::start, copy),
              "start asr");
    // No candidates: the built-in body, whatever the ratio.
    EXPECT_EQ(selectServerCopy(id, Kind::isha, thursdayNoon, karachi, PrayerNotificationRequestKind::start, copy),
              std::nullopt);
    // There is no before15 list for Asr, so nothing can be chosen.
    EXPECT_EQ(selectServerCopy(id, Kind::asr, thursdayNoon, karachi, PrayerNotificationRequestKind::before15, copy),
              std::nullopt);
    // No payload at all also yields nullopt.
    EXPECT_EQ(selectServerCopy(id, Kind::fajr, thursdayNoon, karachi, PrayerNotificationRequestKind::start,
                               std::nullopt),
              std::nullopt);
}

TEST(SelectServerCopyTest, AnEmptyTextCanBeChosen)
{
    // The single empty string is a real candidate, returned as "" rather than nullopt.
    const auto copy = copyWith(PrayerNotificationCopyRollout{1}, {{""}, emptyByPrayer()});
    EXPECT_EQ(selectServerCopy(identifierFor("2025-03-07", "asr", "start"), Kind::asr, thursdayNoon, karachi,
                               PrayerNotificationRequestKind::start, copy),
              "");
}

TEST(SelectServerCopyTest, FridayDhuhrPrefersTheJumuahList)
{
    PrayerNotificationCopyByPrayerPayload texts;
    texts.Dhuhr = {"dhuhr"};
    texts.jumuah = {"jumuah"};
    const auto withJumuah = copyWith(PrayerNotificationCopyRollout{1}, {{}, texts});
    // Clearing the Jumu'ah list makes Friday's Dhuhr fall back to the plain Dhuhr list.
    texts.jumuah.clear();
    const auto withoutJumuah = copyWith(PrayerNotificationCopyRollout{1}, {{}, texts});
    const std::string id = identifierFor("2025-03-07", "dhuhr", "start");
    const auto select = [&](double time, const TimeZone& timeZone, const PrayerNotificationCopyPayload& copy) {
        return selectServerCopy(id, Kind::dhuhr, time, timeZone, PrayerNotificationRequestKind::start, copy);
    };
    EXPECT_EQ(select(fridayNoon, karachi, withJumuah), "jumuah");
    EXPECT_EQ(select(fridayNoon, karachi, withoutJumuah), "dhuhr");
    // On Thursday the Jumu'ah list is not used, even when it is present.
    EXPECT_EQ(select(thursdayNoon, karachi, withJumuah), "dhuhr");
    // Friday 12:30 in Karachi is still Thursday in Los Angeles: the location's zone decides.
    EXPECT_EQ(select(fridayNoon, zone("America/Los_Angeles"), withJumuah), "dhuhr");
    // Jumu'ah applies only to Dhuhr; Asr on the same Friday does not count.
    EXPECT_FALSE(isJumuah(Kind::asr, fridayNoon, karachi));
}

TEST(SelectServerCopyTest, CommonTextsStayCandidatesOnFriday)
{
    PrayerNotificationCopyByPrayerPayload texts;
    texts.Dhuhr = {"dhuhr"};
    texts.jumuah = {"jumuah"};
    const auto copy = copyWith(PrayerNotificationCopyRollout{1}, {{"common"}, texts});
    std::map<std::string, int> chosen;
    // Forty Fridays with distinct identifiers give the hash forty chances; value() assumes that
    // each of them yields a text.
    for (int week = 0; week < 40; ++week) {
        const double friday = fridayNoon + week * 7 * 86400.0;
        const std::string id = identifierFor(("w" + std::to_string(week)).c_str(), "dhuhr", "start");
        ++chosen[selectServerCopy(id, Kind::dhuhr, friday, karachi, PrayerNotificationRequestKind::start, copy)
                     .value()];
    }
    // The common text and the Jumu'ah text both appear, while the Dhuhr text is chosen for none,
    // so on Friday the Jumu'ah list takes Dhuhr's place beside the common list.
    EXPECT_GT(chosen["common"], 0);
    EXPECT_GT(chosen["jumuah"], 0);
    EXPECT_EQ(chosen.count("dhuhr"), 0u);
}

}  // namespace
}  // namespace zelmor
