/*
 * Checks the two-way translation between stored desktop prayer settings and the server's
 * preference payloads, plus clamping of 64-bit adjustments to int. Outgoing cases build a
 * `SettingsStore` over `InMemoryUserDefaults` and compare `serverPrayerPreferences` with a
 * baseline request edited per case. Incoming cases apply a server payload to seeded defaults and
 * compare the whole stored map with `written` edited per case. Unrecognised or out-of-range
 * incoming values leave the existing key as it was.
 */
#include "link/DesktopPrayerPreferences.h"
#include "link/ServerPrayerPreferences.h"
#include "platform/settings/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace zelmor;
using Request = Components::Schemas::UpdateDesktopPrayerPreferencesRequest;
using Preferences = Components::Schemas::UpdateDesktopPrayerPreferencesResponse::preferencesPayload;

namespace {

using Values = InMemoryUserDefaults::Values;

// The argument order matches the stored keys: `minutes(3, 0, 0, 0, -4)` stands for `adj_fajr` 3
// and `adj_isha` -4.
Request::adjustmentsPayload minutes(std::int64_t fajr, std::int64_t dhuhr, std::int64_t asr, std::int64_t maghrib,
                                    std::int64_t isha)
{
    return {fajr, dhuhr, asr, maghrib, isha};
}

// Only the members a case looks at differ from this.
Request request(std::function<void(Request&)> change = {})
{
    // This is the request an empty store must produce: MuslimWorldLeague, Shafi, no high-latitude
    // rule, Unresolved, General, 12-hour clock and zero adjustments.
    Request value{Request::calculationMethodPayload::MuslimWorldLeague,
                  Request::madhabPayload::Shafi,
                  std::nullopt,
                  Request::polarCircleResolutionPayload::Unresolved,
                  Request::shafaqPayload::General,
                  false,
                  minutes(0, 0, 0, 0, 0)};
    if (change)
        change(value);
    return value;
}

struct OutgoingCase {
    const char* name;
    Values stored;
    Request expected;
};

class Outgoing : public ::testing::TestWithParam<OutgoingCase> {};

TEST_P(Outgoing, TheRequestTranslatesTheLocalSettings)
{
    InMemoryUserDefaults defaults(GetParam().stored);
    const SettingsStore settings(defaults);
    EXPECT_EQ(serverPrayerPreferences(settings), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ServerPrayerPreferences, Outgoing,
    ::testing::Values(
        OutgoingCase{"NeverTouched", {}, request()},
        OutgoingCase{"OtherGoesAsMuslimWorldLeague", {{"calculation_method", std::string("other")}}, request()},
        OutgoingCase{"RegionalDefaults",
                     {{"regional_defaults_country_code", std::string("PK")}},
                     request([](Request& r) {
                         // Only a stored country code of PK switches both the method and the
                         // madhab away from the baseline.
                         r.calculationMethod = Request::calculationMethodPayload::Karachi;
                         r.madhab = Request::madhabPayload::Hanafi;
                     })},
        OutgoingCase{"StoredValues",
                     {{"calculation_method", std::string("ummAlQura")},
                      {"madhab", std::int64_t(2)},
                      {"high_latitude_rule", std::string("twilightAngle")},
                      {"shafaq", std::string("abyad")},
                      {"use_24_hour_clock", true},
                      {"adj_fajr", std::int64_t(3)},
                      {"adj_isha", std::int64_t(-4)}},
                     request([](Request& r) {
                         r.calculationMethod = Request::calculationMethodPayload::UmmAlQura;
                         // A stored madhab of integer 2 must come out as Hanafi.
                         r.madhab = Request::madhabPayload::Hanafi;
                         r.highLatitudeRule = Request::highLatitudeRulePayload::TwilightAngle;
                         r.shafaq = Request::shafaqPayload::Abyad;
                         r.use24HourClock = true;
                         // Adjustment keys that are not stored count as 0.
                         r.adjustments = minutes(3, 0, 0, 0, -4);
                     })},
        OutgoingCase{"UnexpectedRuleAndShafaqText",
                     {{"high_latitude_rule", std::string("TwilightAngle")}, {"shafaq", std::string("red")}},
                     request()}),
    [](const auto& info) { return info.param.name; });

// An empty store has no high-latitude rule, so the encoded body must leave that key out entirely
// rather than send null.
TEST(ServerPrayerPreferences, AnAutomaticRuleIsLeftOutOfTheBody)
{
    InMemoryUserDefaults defaults;
    const Json body = encodeJSON(serverPrayerPreferences(SettingsStore(defaults)));
    EXPECT_FALSE(body.contains("highLatitudeRule"));
    EXPECT_EQ(body["polarCircleResolution"], "Unresolved");
    EXPECT_EQ(body["adjustments"], Json({{"fajr", 0}, {"dhuhr", 0}, {"asr", 0}, {"maghrib", 0}, {"isha", 0}}));
}

DesktopPrayerPreferences fromServer(std::function<void(DesktopPrayerPreferences&)> change = {})
{
    // The second adjustment value, 0, has no key in `written`. The other five, 1 to 5, land in
    // `adj_fajr` through `adj_isha`.
    DesktopPrayerPreferences value{"Egyptian", "Hanafi", "MiddleOfTheNight", "Ahmer", true, {1, 0, 2, 3, 4, 5}};
    if (change)
        change(value);
    return value;
}

struct IncomingCase {
    const char* name;
    Values before;
    DesktopPrayerPreferences preferences;
    Values after;
};

class Incoming : public ::testing::TestWithParam<IncomingCase> {};

TEST_P(Incoming, TheServersPreferencesBecomeTheLocalSettings)
{
    InMemoryUserDefaults defaults(GetParam().before);
    SettingsStore settings(defaults);
    applyServerPrayerPreferences(settings, GetParam().preferences);
    EXPECT_EQ(defaults.values(), GetParam().after);
}

// This is the map that applying `fromServer()` to an empty store must give. Capitalised server
// names become lower-camel strings, and Hanafi becomes madhab 2.
const Values written = {{"calculation_method", std::string("egyptian")},
                        {"madhab", std::int64_t(2)},
                        {"high_latitude_rule", std::string("middleOfTheNight")},
                        {"shafaq", std::string("ahmer")},
                        {"use_24_hour_clock", true},
                        {"adj_fajr", std::int64_t(1)},
                        {"adj_dhuhr", std::int64_t(2)},
                        {"adj_asr", std::int64_t(3)},
                        {"adj_maghrib", std::int64_t(4)},
                        {"adj_isha", std::int64_t(5)}};

// Starts from `written`, overwrites each changed key and then erases each removed key. For
// example, removing `adj_isha` models a value that must not be stored.
Values writtenWith(Values changes, std::initializer_list<std::string> removed = {})
{
    Values values = written;
    for (auto& [key, value] : changes)
        values[key] = value;
    for (const auto& key : removed)
        values.erase(key);
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    ServerPrayerPreferences, Incoming,
    ::testing::Values(
        IncomingCase{"EverySettingWritten", {}, fromServer(), written},
        IncomingCase{"JafariKeepsTheMethod",
                     {{"calculation_method", std::string("karachi")}},
                     fromServer([](auto& p) { p.calculationMethod = "Jafari"; }),
                     writtenWith({{"calculation_method", std::string("karachi")}})},
        IncomingCase{"UnknownNamesKeepTheirKeys",
                     {{"madhab", std::int64_t(1)}, {"shafaq", std::string("abyad")}},
                     fromServer([](auto& p) {
                         // Names are matched case-sensitively, so these three are unknown. Stored
                         // madhab 1 and shafaq abyad stay, and `calculation_method`, absent
                         // before, stays absent.
                         p.calculationMethod = "muslimWorldLeague";
                         p.madhab = "hanafi";
                         p.shafaq = "Red";
                     }),
                     writtenWith({{"madhab", std::int64_t(1)}, {"shafaq", std::string("abyad")}}, {"calculation_method"})},
        IncomingCase{"NoRuleIsAutomatic",
                     {{"high_latitude_rule", std::string("twilightAngle")}},
                     fromServer([](auto& p) { p.highLatitudeRule.reset(); }),
                     writtenWith({}, {"high_latitude_rule"})},
        IncomingCase{"UnknownRuleIsAutomatic",
                     {{"high_latitude_rule", std::string("twilightAngle")}},
                     fromServer([](auto& p) { p.highLatitudeRule = "AngleBased"; }),
                     writtenWith({}, {"high_latitude_rule"})},
        IncomingCase{"OnlyFajrAdjusted",
                     {{"adj_isha", std::int64_t(9)}},
                     fromServer([](auto& p) { p.adjustments = {.fajr = 3}; }),
                     writtenWith({{"adj_fajr", std::int64_t(3)},
                                  {"adj_dhuhr", std::int64_t(0)},
                                  {"adj_asr", std::int64_t(0)},
                                  {"adj_maghrib", std::int64_t(0)},
                                  {"adj_isha", std::int64_t(0)}})},
        IncomingCase{"AnAdjustmentBeyondADayKeepsItsKey",
                     {{"adj_fajr", std::int64_t(9)}},
                     fromServer([](auto& p) {
                         // Values beyond one day in either direction are dropped while -1440 is
                         // still written. So fajr keeps its 9, `adj_isha` is never created, and
                         // `adj_asr` becomes -1440.
                         p.adjustments.fajr = 100000;
                         p.adjustments.isha = -1441;
                         p.adjustments.asr = -1440;
                     }),
                     writtenWith({{"adj_fajr", std::int64_t(9)}, {"adj_asr", std::int64_t(-1440)}}, {"adj_isha"})}),
    [](const auto& info) { return info.param.name; });

TEST(ServerPrayerPreferences, OtherGoesOutAndComesBackAsMuslimWorldLeague)
{
    InMemoryUserDefaults defaults({{"calculation_method", std::string("other")}});
    SettingsStore settings(defaults);
    const Request sent = serverPrayerPreferences(settings);
    EXPECT_EQ(sent.calculationMethod, Request::calculationMethodPayload::MuslimWorldLeague);

    // "other" goes out as MuslimWorldLeague and comes back stored as `muslimWorldLeague`, so the
    // original text is not restored.
    applyServerPrayerPreferences(settings, fromServer([](auto& p) { p.calculationMethod = "MuslimWorldLeague"; }));
    EXPECT_EQ(defaults.stringValue("calculation_method"), "muslimWorldLeague");
}

struct AdjustmentCase {
    const char* name;
    std::int64_t sent;
    int kept;
};

class HugeAdjustments : public ::testing::TestWithParam<AdjustmentCase> {};

TEST_P(HugeAdjustments, AreClampedIntoTheRangeOfAnInt)
{
    Preferences preferences;
    // Halving before negating keeps isha representable even for `Int64Min`: -(min / 2) is 2^62,
    // whereas -min would overflow.
    preferences.adjustments = {.fajr = GetParam().sent, .isha = -(GetParam().sent / 2)};
    const auto mapped = mapSalahTimePreferences(preferences);
    EXPECT_EQ(mapped.adjustments.fajr, GetParam().kept);
    // Clamping fajr and isha must not spill into the neighbouring sunrise or dhuhr values.
    EXPECT_EQ(mapped.adjustments.sunrise, 0);
    EXPECT_EQ(mapped.adjustments.dhuhr, 0);
}

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    MapSalahTimePreferences, HugeAdjustments,
    ::testing::Values(AdjustmentCase{"Ordinary", -15, -15}, AdjustmentCase{"TwoToTheForty", std::int64_t(1) << 40, intMax},
                      AdjustmentCase{"Int64Max", std::numeric_limits<std::int64_t>::max(), intMax},
                      AdjustmentCase{"Int64Min", std::numeric_limits<std::int64_t>::min(), intMin},
                      AdjustmentCase{"IntMaxItself", intMax, intMax}),
    [](const auto& info) { return info.param.name; });

}  // namespace
