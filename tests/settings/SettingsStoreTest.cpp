/*
 * Tests SettingsStore over three user-defaults back ends: an in-memory one for most cases, a
 * recording one for write order, and the file-backed one for persistence and for dropping bad
 * entries at load. Each getter reads its key on every call, so reads never write. A value of the
 * wrong kind, case, format or range yields the same fallback as an absent key, and the value stays
 * in storage. Method and madhab fall back first to a choice derived from a trimmed, upper-cased
 * country code, and only then to Muslim World League and Shafi. Each writer stores its keys in one
 * fixed kind and order, and setting an absent value removes its key.
 */
#include "settings/SettingsStore.h"

#include "platform/settings/FileUserDefaults.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using PrayerAstronomy::CalculationMethod;
using PrayerAstronomy::HighLatitudeRule;
using PrayerAstronomy::Madhab;
using PrayerAstronomy::PrayerAdjustments;
using PrayerAstronomy::Shafaq;
using Kind = PrayerInfo::Kind;

// Wraps text as the raw data kind, which is how the encoded notification copy is stored; the same
// bytes kept as a string are not accepted on read.
UserDefaultsData bytes(std::string_view text)
{
    return UserDefaultsData(text.begin(), text.end());
}

// A payload with a rollout, a common line and per-prayer lines. It is built fresh on each call, so
// tests can compare a read against a new instance.
PrayerNotificationCopyPayload samplePayload()
{
    PrayerNotificationCopyPayload payload;
    payload.version = "2024-05-a";
    payload.rollout = PrayerNotificationCopyRollout{.includeOneIn = 3};
    payload.start.common = {"Time to pray"};
    payload.start.byPrayer.Fajr = {"Prayer is better than sleep"};
    payload.before15.byPrayer.jumuah = {"Jumu\u2018ah is near"};
    return payload;
}

// Each test gets empty in-memory defaults and a store that reads from them.
class SettingsStoreTest : public ::testing::Test {
protected:
    InMemoryUserDefaults defaults;
    SettingsStore store{defaults};
};

TEST_F(SettingsStoreTest, EmptyDefaultsReadAsTheDocumentedFallbacks)
{
    EXPECT_EQ(store.calculationMethod(), CalculationMethod::muslimWorldLeague);
    EXPECT_EQ(store.madhab(), Madhab::shafi);
    EXPECT_EQ(store.highLatitudeRule(), std::nullopt);
    EXPECT_EQ(store.shafaq(), Shafaq::general);
    EXPECT_EQ(store.prayerAdjustments(), PrayerAdjustments{});
    EXPECT_FALSE(store.use24HourClock());
    // Launch at login defaults to on while the notification master switch defaults to off, and
    // Isha starts enabled while Sunrise does not.
    EXPECT_TRUE(store.launchAtLogin());
    EXPECT_EQ(store.notificationPreferences(), PrayerNotificationPreferences::defaults());
    EXPECT_FALSE(store.notificationPreferences().masterEnabled);
    EXPECT_FALSE(store.notificationPreferences().isEnabled(Kind::sunrise));
    EXPECT_TRUE(store.notificationPreferences().isEnabled(Kind::isha));
    // The sticky reminder is read through the generic boolValue, which returns the given fallback
    // when the key is absent.
    EXPECT_TRUE(store.boolValue(SettingsKey::stickyReminderEnabled, true));
    EXPECT_FALSE(store.isOnboardingComplete());
    EXPECT_EQ(store.manualLatitude(), std::nullopt);
    EXPECT_EQ(store.manualLongitude(), std::nullopt);
    EXPECT_EQ(store.manualPlaceLabel(), std::nullopt);
    EXPECT_EQ(store.desktopPresentationOverride(), DesktopPresentationOverride::automatic);
    EXPECT_EQ(store.cachedPrayerNotificationCopy(), std::nullopt);
    EXPECT_EQ(store.lastPrayerNotificationCopyRefreshAt(), std::nullopt);
    EXPECT_EQ(store.lastUpdateProbeAt(), std::nullopt);
    // Proves the fallbacks come from the reads themselves and are not values written on first
    // access.
    EXPECT_TRUE(defaults.values().empty()) << "reading writes nothing";
}

TEST(RegionalDefaultsTest, ChoosesByTrimmedUpperCasedCountryCode)
{
    struct Case {
        std::optional<std::string_view> code;
        CalculationMethod method;
        Madhab madhab;
    };
    // Only an exact two-letter code counts after trimming, so "USA" and "P K" miss the table.
    // Surrounding Unicode spaces, such as the no-break space and line separator around EG, are
    // trimmed like ASCII whitespace.
    const std::vector<Case> cases = {
        {"US", CalculationMethod::northAmerica, Madhab::shafi},
        {" ca\n", CalculationMethod::northAmerica, Madhab::shafi},
        {"sa", CalculationMethod::ummAlQura, Madhab::shafi},
        {"AE", CalculationMethod::dubai, Madhab::shafi},
        {"Qa", CalculationMethod::qatar, Madhab::shafi},
        {"KW", CalculationMethod::kuwait, Madhab::shafi},
        {"\tpk", CalculationMethod::karachi, Madhab::hanafi},
        {"IN", CalculationMethod::karachi, Madhab::hanafi},
        {"bd", CalculationMethod::karachi, Madhab::hanafi},
        {"SG", CalculationMethod::singapore, Madhab::shafi},
        {"my", CalculationMethod::singapore, Madhab::shafi},
        {"ID", CalculationMethod::singapore, Madhab::shafi},
        {"BN", CalculationMethod::singapore, Madhab::shafi},
        {"\u00a0EG\u2028", CalculationMethod::egyptian, Madhab::shafi},
        {" tr \n", CalculationMethod::turkey, Madhab::hanafi},
        {"IR", CalculationMethod::tehran, Madhab::shafi},
        {"GB", CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {"USA", CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {"P K", CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {"", CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {" \n", CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {std::nullopt, CalculationMethod::muslimWorldLeague, Madhab::shafi},
    };
    for (const auto& testCase : cases) {
        // Tags each failure with the quoted code, or "none" for an absent one, so the failing case
        // can be identified.
        SCOPED_TRACE(testCase.code ? "\"" + std::string(*testCase.code) + "\"" : "none");
        const auto regional = SettingsStore::regionalDefaults(testCase.code);
        EXPECT_EQ(regional.method, testCase.method);
        EXPECT_EQ(regional.madhab, testCase.madhab);
    }
}

TEST_F(SettingsStoreTest, MethodAndMadhabFallBackToTheRegion)
{
    struct Case {
        const char* name;
        InMemoryUserDefaults::Values stored;
        CalculationMethod method;
        Madhab madhab;
    };
    // A stored choice wins only when its kind and value are usable; otherwise that one setting
    // falls back to the region. For example, PK with madhab 1 gives Karachi and Shafi, while BD
    // with madhab 3 ignores the 3 and gives Karachi and Hanafi.
    const std::vector<Case> cases = {
        {"region only", {{"regional_defaults_country_code", std::string("PK")}}, CalculationMethod::karachi, Madhab::hanafi},
        {"region and a chosen madhab",
         {{"regional_defaults_country_code", std::string("PK")}, {"madhab", std::int64_t{1}}},
         CalculationMethod::karachi, Madhab::shafi},
        {"chosen method and madhab in a region",
         {{"regional_defaults_country_code", std::string("PK")}, {"calculation_method", std::string("egyptian")},
          {"madhab", std::int64_t{2}}},
         CalculationMethod::egyptian, Madhab::hanafi},
        {"region stored by hand in lower case", {{"regional_defaults_country_code", std::string(" tr")}},
         CalculationMethod::turkey, Madhab::hanafi},
        {"method in the wrong case",
         {{"regional_defaults_country_code", std::string("SA")}, {"calculation_method", std::string("MuslimWorldLeague")}},
         CalculationMethod::ummAlQura, Madhab::shafi},
        {"method of the wrong kind",
         {{"regional_defaults_country_code", std::string("EG")}, {"calculation_method", std::int64_t{3}}},
         CalculationMethod::egyptian, Madhab::shafi},
        {"madhab out of range",
         {{"regional_defaults_country_code", std::string("BD")}, {"madhab", std::int64_t{3}}},
         CalculationMethod::karachi, Madhab::hanafi},
        {"madhab zero", {{"madhab", std::int64_t{0}}}, CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {"madhab as text", {{"regional_defaults_country_code", std::string("IN")}, {"madhab", std::string("1")}},
         CalculationMethod::karachi, Madhab::hanafi},
        {"madhab as a fraction", {{"madhab", 2.0}}, CalculationMethod::muslimWorldLeague, Madhab::shafi},
        {"region of the wrong kind", {{"regional_defaults_country_code", std::int64_t{92}}},
         CalculationMethod::muslimWorldLeague, Madhab::shafi},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        InMemoryUserDefaults stored(testCase.stored);
        SettingsStore settings(stored);
        EXPECT_EQ(settings.calculationMethod(), testCase.method);
        EXPECT_EQ(settings.madhab(), testCase.madhab);
        // Reading never repairs or deletes an unusable value.
        EXPECT_EQ(stored.values(), testCase.stored) << "unusable values are left as they are";
    }
}

TEST_F(SettingsStoreTest, UnusableValuesReadAsTheirFallbacks)
{
    struct Case {
        const char* name;
        std::string_view key;
        UserDefaultsValue value;
        std::function<bool(const SettingsStore&)> readsAsFallback;
    };
    const double nan = std::nan("");
    // Strings must match exactly, so "2 " is not the onboarding version "2". Booleans must be
    // stored as booleans, coordinates as finite numbers, stamps as dates, and the copy as data
    // holding a complete JSON payload. The encoded copy stored as a string is therefore refused.
    const std::vector<Case> cases = {
        {"rule in another case", SettingsKey::highLatitudeRule, std::string("MiddleOfTheNight"),
         [](const SettingsStore& s) { return s.highLatitudeRule() == std::nullopt; }},
        {"unknown shafaq", SettingsKey::shafaq, std::string("red"),
         [](const SettingsStore& s) { return s.shafaq() == Shafaq::general; }},
        {"shafaq of the wrong kind", SettingsKey::shafaq, std::int64_t{1},
         [](const SettingsStore& s) { return s.shafaq() == Shafaq::general; }},
        {"override in another case", SettingsKey::desktopPresentationOverride, std::string("menubar"),
         [](const SettingsStore& s) { return s.desktopPresentationOverride() == DesktopPresentationOverride::automatic; }},
        {"24-hour clock as text", SettingsKey::use24HourClock, std::string("true"),
         [](const SettingsStore& s) { return !s.use24HourClock(); }},
        {"launch at login as a number", SettingsKey::launchAtLogin, std::int64_t{0},
         [](const SettingsStore& s) { return s.launchAtLogin(); }},
        {"sticky reminder as text", SettingsKey::stickyReminderEnabled, std::string("NO"),
         [](const SettingsStore& s) { return s.boolValue(SettingsKey::stickyReminderEnabled, true); }},
        {"master switch as a number", SettingsKey::notificationMasterEnabled, std::int64_t{1},
         [](const SettingsStore& s) { return !s.notificationPreferences().masterEnabled; }},
        {"Fajr switch as text", "notif_start_fajr", std::string("false"),
         [](const SettingsStore& s) { return s.notificationPreferences().isEnabled(Kind::fajr); }},
        {"older onboarding version", SettingsKey::onboardingCompletedVersion, std::string("1"),
         [](const SettingsStore& s) { return !s.isOnboardingComplete(); }},
        {"onboarding version padded", SettingsKey::onboardingCompletedVersion, std::string("2 "),
         [](const SettingsStore& s) { return !s.isOnboardingComplete(); }},
        {"onboarding version as a number", SettingsKey::onboardingCompletedVersion, std::int64_t{2},
         [](const SettingsStore& s) { return !s.isOnboardingComplete(); }},
        {"latitude as text", SettingsKey::manualLatitude, std::string("51.5"),
         [](const SettingsStore& s) { return s.manualLatitude() == std::nullopt; }},
        {"latitude not a number", SettingsKey::manualLatitude, nan,
         [](const SettingsStore& s) { return s.manualLatitude() == std::nullopt; }},
        {"longitude infinite", SettingsKey::manualLongitude, INFINITY,
         [](const SettingsStore& s) { return s.manualLongitude() == std::nullopt; }},
        {"label as a number", SettingsKey::manualLocationLabel, std::int64_t{5},
         [](const SettingsStore& s) { return s.manualPlaceLabel() == std::nullopt; }},
        {"probe stamp as a plain number", SettingsKey::lastUpdateProbeAt, 1.7e9,
         [](const SettingsStore& s) { return s.lastUpdateProbeAt() == std::nullopt; }},
        {"copy stamp as text", SettingsKey::lastPrayerNotificationCopyRefreshAt, std::string("2024-01-01"),
         [](const SettingsStore& s) { return s.lastPrayerNotificationCopyRefreshAt() == std::nullopt; }},
        {"copy that is not JSON", SettingsKey::cachedPrayerNotificationCopy, bytes("{\"version\":"),
         [](const SettingsStore& s) { return s.cachedPrayerNotificationCopy() == std::nullopt; }},
        {"copy missing a member", SettingsKey::cachedPrayerNotificationCopy, bytes("{\"version\":\"1\"}"),
         [](const SettingsStore& s) { return s.cachedPrayerNotificationCopy() == std::nullopt; }},
        {"copy stored as text", SettingsKey::cachedPrayerNotificationCopy,
         *encodePrayerNotificationCopyPayload(samplePayload()),
         [](const SettingsStore& s) { return s.cachedPrayerNotificationCopy() == std::nullopt; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh store over a single key keeps each case apart from the others.
        InMemoryUserDefaults stored({{std::string(testCase.key), testCase.value}});
        SettingsStore settings(stored);
        EXPECT_TRUE(testCase.readsAsFallback(settings));
        // The check on the key's presence shows the fallback came from refusing the value, not
        // from losing it.
        EXPECT_TRUE(stored.hasValue(testCase.key)) << "the stored value is left in place";
    }
}

TEST_F(SettingsStoreTest, ChoicesRoundTripThroughTheirRawValues)
{
    // Iterating every method checks both that each raw value is written and that it parses back.
    for (auto method : PrayerAstronomy::allCases<CalculationMethod>) {
        store.setCalculationMethod(method);
        EXPECT_EQ(defaults.stringValue(SettingsKey::calculationMethod), PrayerAstronomy::rawValue(method));
        EXPECT_EQ(store.calculationMethod(), method);
    }
    store.setMadhab(Madhab::hanafi);
    // Madhab is stored as an integer code, 1 for Shafi and 2 for Hanafi, which is why 0 and 3 fell
    // back above.
    EXPECT_EQ(defaults.integerValue(SettingsKey::madhab), 2);
    EXPECT_EQ(store.madhab(), Madhab::hanafi);
    for (auto shafaq : PrayerAstronomy::allCases<Shafaq>) {
        store.setShafaq(shafaq);
        EXPECT_EQ(store.shafaq(), shafaq);
    }
    for (auto presentation : allDesktopPresentationOverrides) {
        store.setDesktopPresentationOverride(presentation);
        EXPECT_EQ(store.desktopPresentationOverride(), presentation);
    }
    // menuBar is the last override in the list, so its raw value is what remains stored.
    EXPECT_EQ(defaults.stringValue(SettingsKey::desktopPresentationOverride), "menuBar");
}

TEST(SettingsStoreWriterTest, EachWriterStoresItsKeysInTheirKinds)
{
    using Values = InMemoryUserDefaults::Values;
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> write;
        Values expected;
    };
    // The expected bytes come from the same encoder the store uses, so the comparison checks the
    // storage kind rather than encoding details.
    const UserDefaultsData copyBytes = bytes(*encodePrayerNotificationCopyPayload(samplePayload()));
    // Each writer runs alone against empty defaults, so each expected map lists every key the
    // writer touches and nothing else. Sunrise gets no adjustment key, unset prayer switches are
    // written false, and the country code is upper-cased.
    const std::vector<Case> cases = {
        {"method", [](SettingsStore& s) { s.setCalculationMethod(CalculationMethod::moonsightingCommittee); },
         {{"calculation_method", std::string("moonsightingCommittee")}}},
        {"madhab shafi", [](SettingsStore& s) { s.setMadhab(Madhab::shafi); }, {{"madhab", std::int64_t{1}}}},
        {"madhab hanafi", [](SettingsStore& s) { s.setMadhab(Madhab::hanafi); }, {{"madhab", std::int64_t{2}}}},
        {"rule", [](SettingsStore& s) { s.setHighLatitudeRule(HighLatitudeRule::twilightAngle); },
         {{"high_latitude_rule", std::string("twilightAngle")}}},
        {"shafaq", [](SettingsStore& s) { s.setShafaq(Shafaq::ahmer); }, {{"shafaq", std::string("ahmer")}}},
        {"adjustments",
         [](SettingsStore& s) {
             s.setPrayerAdjustments({.fajr = 1, .sunrise = 7, .dhuhr = 2, .asr = 3, .maghrib = 4, .isha = 5});
         },
         {{"adj_fajr", std::int64_t{1}}, {"adj_dhuhr", std::int64_t{2}}, {"adj_asr", std::int64_t{3}},
          {"adj_maghrib", std::int64_t{4}}, {"adj_isha", std::int64_t{5}}}},
        {"24-hour clock", [](SettingsStore& s) { s.setUse24HourClock(true); }, {{"use_24_hour_clock", true}}},
        {"launch at login", [](SettingsStore& s) { s.setLaunchAtLogin(false); }, {{"launch_at_login", false}}},
        {"sticky reminder", [](SettingsStore& s) { s.setStickyReminderEnabled(false); },
         {{"sticky_reminder_enabled", false}}},
        {"notifications",
         [](SettingsStore& s) {
             s.setNotificationPreferences({.masterEnabled = true, .start = {{Kind::isha, true}}});
         },
         {{"notif_master_enabled", true}, {"notif_start_fajr", false}, {"notif_start_sunrise", false},
          {"notif_start_dhuhr", false}, {"notif_start_asr", false}, {"notif_start_maghrib", false},
          {"notif_start_isha", true}}},
        {"onboarding", [](SettingsStore& s) { s.markOnboardingComplete(); },
         {{"onboarding_completed_version", std::string("2")}}},
        {"manual place", [](SettingsStore& s) { s.setManualLocation(51.5, -0.12, "London"); },
         {{"manual_lat", 51.5}, {"manual_lon", -0.12}, {"manual_location_label", std::string("London")}}},
        {"presentation",
         [](SettingsStore& s) { s.setDesktopPresentationOverride(DesktopPresentationOverride::notch); },
         {{"desktop_presentation_override", std::string("notch")}}},
        {"region", [](SettingsStore& s) { s.setRegionalDefaultsCountryCode("my"); },
         {{"regional_defaults_country_code", std::string("MY")}}},
        {"cached copy", [](SettingsStore& s) { s.setCachedPrayerNotificationCopy(samplePayload()); },
         {{"cached_prayer_notification_copy", copyBytes}}},
        {"copy stamp", [](SettingsStore& s) { s.setLastPrayerNotificationCopyRefreshAt(1.7e9); },
         {{"last_prayer_notification_copy_refresh_at", UserDefaultsDate{1.7e9}}}},
        {"probe stamp", [](SettingsStore& s) { s.setLastUpdateProbeAt(1.8e9); },
         {{"last_update_probe_at", UserDefaultsDate{1.8e9}}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        InMemoryUserDefaults defaults;
        SettingsStore store(defaults);
        testCase.write(store);
        EXPECT_EQ(defaults.values(), testCase.expected);
    }
}

// Keeps the values and records every write, in order: "set key" or "remove key".
class RecordingUserDefaults final : public UserDefaults {
public:
    // Reads go straight to the inner in-memory store; only writes are logged.
    std::optional<UserDefaultsValue> value(std::string_view key) const override { return values_.value(key); }
    void setValue(std::string_view key, UserDefaultsValue value) override
    {
        writes.push_back("set " + std::string(key));
        values_.setValue(key, std::move(value));
    }
    void removeValue(std::string_view key) override
    {
        writes.push_back("remove " + std::string(key));
        values_.removeValue(key);
    }

    std::vector<std::string> writes;

private:
    InMemoryUserDefaults values_;
};

TEST(SettingsStoreWriterTest, WritersOfSeveralKeysWriteThemInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> write;
        std::vector<std::string> expected;
    };
    // Multi-key writers touch keys in a fixed order. Even default, empty values write every key
    // rather than skipping zeros, and clearing removes latitude, longitude and label in that
    // order.
    const std::vector<Case> cases = {
        {"adjustments", [](SettingsStore& s) { s.setPrayerAdjustments({}); },
         {"set adj_fajr", "set adj_dhuhr", "set adj_asr", "set adj_maghrib", "set adj_isha"}},
        {"notifications", [](SettingsStore& s) { s.setNotificationPreferences({}); },
         {"set notif_master_enabled", "set notif_start_fajr", "set notif_start_sunrise", "set notif_start_dhuhr",
          "set notif_start_asr", "set notif_start_maghrib", "set notif_start_isha"}},
        {"manual place", [](SettingsStore& s) { s.setManualLocation(51.5, -0.12, "London"); },
         {"set manual_lat", "set manual_lon", "set manual_location_label"}},
        {"no manual place", [](SettingsStore& s) { s.clearManualLocation(); },
         {"remove manual_lat", "remove manual_lon", "remove manual_location_label"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RecordingUserDefaults defaults;
        SettingsStore store(defaults);
        testCase.write(store);
        EXPECT_EQ(defaults.writes, testCase.expected);
    }
}

TEST_F(SettingsStoreTest, NoHighLatitudeRuleRemovesTheKey)
{
    store.setHighLatitudeRule(HighLatitudeRule::seventhOfTheNight);
    EXPECT_EQ(defaults.stringValue(SettingsKey::highLatitudeRule), "seventhOfTheNight");
    EXPECT_EQ(store.highLatitudeRule(), HighLatitudeRule::seventhOfTheNight);
    // An absent rule removes the key rather than storing something empty, so the getter returns
    // none again.
    store.setHighLatitudeRule(std::nullopt);
    EXPECT_FALSE(defaults.hasValue(SettingsKey::highLatitudeRule));
    EXPECT_EQ(store.highLatitudeRule(), std::nullopt);
}

TEST_F(SettingsStoreTest, AdjustmentsStoreFivePrayersAndNeverSunrise)
{
    // The Sunrise value of 9 is dropped on write, leaving five keys, and Sunrise reads back as
    // zero.
    store.setPrayerAdjustments({.fajr = -3, .sunrise = 9, .dhuhr = 2, .asr = 0, .maghrib = 5, .isha = -10});
    EXPECT_EQ(store.prayerAdjustments(),
              (PrayerAdjustments{.fajr = -3, .sunrise = 0, .dhuhr = 2, .asr = 0, .maghrib = 5, .isha = -10}));
    EXPECT_EQ(defaults.values().size(), 5u);
    EXPECT_EQ(defaults.integerValue("adj_isha"), -10);

    // Each value is of the wrong kind or out of range: the double 4.0, the string "7" and 2^40
    // minutes all read as zero, while the untouched Dhuhr value still reads 2.
    defaults.setDouble("adj_fajr", 4.0);
    defaults.setString("adj_asr", "7");
    defaults.setInteger("adj_maghrib", std::int64_t{1} << 40);
    const auto adjustments = store.prayerAdjustments();
    EXPECT_EQ(adjustments.fajr, 0);
    EXPECT_EQ(adjustments.asr, 0);
    EXPECT_EQ(adjustments.maghrib, 0) << "a count of minutes too large to use reads as none";
    EXPECT_EQ(adjustments.dhuhr, 2);
}

// One stored adjustment and what the getter should return for it; when the two are equal, the
// store accepts the value.
struct AdjustmentCase {
    std::int64_t stored;
    int read;
};

class AdjustmentRange : public ::testing::TestWithParam<AdjustmentCase> {};

TEST_P(AdjustmentRange, AnAdjustmentBeyondADayReadsAsNoneAndIsNeverWritten)
{
    const auto [stored, read] = GetParam();
    InMemoryUserDefaults defaults({{"adj_asr", stored}, {"adj_isha", std::int64_t{7}}});
    SettingsStore store(defaults);
    EXPECT_EQ(store.prayerAdjustments().asr, read);
    EXPECT_EQ(store.prayerAdjustments().isha, 7);

    // A value is usable only within plus or minus 1440 minutes, one day, inclusive. For example,
    // 1440 reads back as itself, while 1441 reads as zero.
    const bool usable = read == stored;
    // unusableEntryReason gives a reason exactly when the value is unusable for an adjustment key.
    EXPECT_EQ(SettingsStore::unusableEntryReason("adj_asr", stored).has_value(), !usable);
    EXPECT_EQ(SettingsStore::unusableEntryReason("madhab", stored), std::nullopt) << "only adjustments have the range";

    // Clamping keeps INT64_MIN inside int before the cast. The setter then skips the out-of-range
    // Isha, so it stays 7, but still writes Fajr as 0. For example, stored 1441 leaves Isha at 7.
    store.setPrayerAdjustments({.isha = static_cast<int>(std::clamp<std::int64_t>(stored, INT_MIN, INT_MAX))});
    EXPECT_EQ(defaults.integerValue("adj_isha"), usable ? stored : 7) << "the key keeps what it held";
    EXPECT_EQ(defaults.integerValue("adj_fajr"), 0);
}

// The cases sit on and just past each boundary, and also include values far outside it, up to the
// int32 maximum and the int64 minimum.
INSTANTIATE_TEST_SUITE_P(SettingsStore, AdjustmentRange,
                         ::testing::Values(AdjustmentCase{1440, 1440}, AdjustmentCase{-1440, -1440},
                                           AdjustmentCase{1441, 0}, AdjustmentCase{-1441, 0},
                                           AdjustmentCase{100000, 0}, AdjustmentCase{2147483647, 0},
                                           AdjustmentCase{INT64_MIN, 0}));

TEST_F(SettingsStoreTest, NotificationPreferencesWriteEveryPrayer)
{
    // Asr is given explicitly as false and the other four prayers are omitted, yet all five are
    // written false next to Fajr true.
    store.setNotificationPreferences({.masterEnabled = true, .start = {{Kind::fajr, true}, {Kind::asr, false}}});
    EXPECT_EQ(defaults.boolValue(SettingsKey::notificationMasterEnabled), true);
    for (auto kind : allPrayerKinds) {
        const auto key = "notif_start_" + std::string(rawValue(kind));
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults.boolValue(key), kind == Kind::fajr);
    }
    const auto read = store.notificationPreferences();
    EXPECT_TRUE(read.masterEnabled);
    // Reading fills in a switch for all six prayers, not only the ones written explicitly.
    EXPECT_EQ(read.start.size(), 6u);
    EXPECT_TRUE(read.isEnabled(Kind::fajr));
    EXPECT_FALSE(read.isEnabled(Kind::dhuhr));
}

TEST_F(SettingsStoreTest, NotificationPreferencesTakeEachStoredSwitchAndDefaultTheRest)
{
    // Only two switches are stored, so the other four must come from the defaults, where Sunrise
    // would otherwise be off.
    defaults.setBool("notif_start_sunrise", true);
    defaults.setBool("notif_start_maghrib", false);
    auto expected = PrayerNotificationPreferences::defaults();
    expected.start[Kind::sunrise] = true;
    expected.start[Kind::maghrib] = false;
    EXPECT_EQ(store.notificationPreferences(), expected);
}

TEST_F(SettingsStoreTest, BooleanSettingsRoundTrip)
{
    store.setUse24HourClock(true);
    store.setLaunchAtLogin(false);
    store.setStickyReminderEnabled(false);
    EXPECT_TRUE(store.use24HourClock());
    EXPECT_FALSE(store.launchAtLogin());
    EXPECT_FALSE(store.boolValue(SettingsKey::stickyReminderEnabled, true));
}

TEST_F(SettingsStoreTest, OnboardingIsCompleteOnlyAtTheCurrentVersion)
{
    // Completion is stored as the string "2", and reset removes the key instead of writing an
    // older value.
    store.markOnboardingComplete();
    EXPECT_EQ(defaults.stringValue(SettingsKey::onboardingCompletedVersion), "2");
    EXPECT_TRUE(store.isOnboardingComplete());
    store.resetOnboarding();
    EXPECT_FALSE(defaults.hasValue(SettingsKey::onboardingCompletedVersion));
    EXPECT_FALSE(store.isOnboardingComplete());
}

TEST_F(SettingsStoreTest, ManualPlaceNeedsBothCoordinates)
{
    store.setManualLocation(21.4225, 39.8262, "Makkah");
    EXPECT_EQ(store.manualLatitude(), 21.4225);
    EXPECT_EQ(store.manualLongitude(), 39.8262);
    EXPECT_EQ(store.manualPlaceLabel(), "Makkah");

    // Each coordinate is read on its own: with the longitude removed, the latitude still reads.
    defaults.removeValue(SettingsKey::manualLongitude);
    EXPECT_EQ(store.manualLatitude(), 21.4225);
    EXPECT_EQ(store.manualLongitude(), std::nullopt);

    defaults.setInteger(SettingsKey::manualLongitude, 40);
    EXPECT_EQ(store.manualLongitude(), 40.0) << "a whole number is a number too";

    store.clearManualLocation();
    EXPECT_TRUE(defaults.values().empty());
}

TEST_F(SettingsStoreTest, RegionalCountryCodeIsStoredTrimmedAndUpperCased)
{
    store.setRegionalDefaultsCountryCode(" tr \n");
    EXPECT_EQ(defaults.stringValue(SettingsKey::regionalDefaultsCountryCode), "TR");
    EXPECT_EQ(store.calculationMethod(), CalculationMethod::turkey);
    EXPECT_EQ(store.madhab(), Madhab::hanafi);

    // Each blank case follows a fresh "TR", so every case proves the key is removed rather than
    // left over from the previous pass.
    for (std::optional<std::string_view> blank : {std::optional<std::string_view>("   "),
                                                  std::optional<std::string_view>(""),
                                                  std::optional<std::string_view>()}) {
        store.setRegionalDefaultsCountryCode("TR");
        store.setRegionalDefaultsCountryCode(blank);
        EXPECT_FALSE(defaults.hasValue(SettingsKey::regionalDefaultsCountryCode));
    }
    // With no code stored, the method falls back to Muslim World League.
    EXPECT_EQ(store.calculationMethod(), CalculationMethod::muslimWorldLeague);
}

TEST_F(SettingsStoreTest, CachedCopyRoundTripsAndNoneRemovesIt)
{
    store.setCachedPrayerNotificationCopy(samplePayload());
    EXPECT_EQ(store.cachedPrayerNotificationCopy(), samplePayload());
    store.setCachedPrayerNotificationCopy(std::nullopt);
    EXPECT_FALSE(defaults.hasValue(SettingsKey::cachedPrayerNotificationCopy));
}

TEST_F(SettingsStoreTest, CopyThatCannotBeEncodedRemovesTheOldOne)
{
    store.setCachedPrayerNotificationCopy(samplePayload());
    auto broken = samplePayload();
    // Invalid UTF-8 makes encoding fail. The store then removes the cached copy instead of keeping
    // the previous one, so a read returns none.
    broken.start.common = {std::string("\xff\xfe not UTF-8")};
    store.setCachedPrayerNotificationCopy(broken);
    EXPECT_FALSE(defaults.hasValue(SettingsKey::cachedPrayerNotificationCopy));
    EXPECT_EQ(store.cachedPrayerNotificationCopy(), std::nullopt);
}

TEST_F(SettingsStoreTest, StampsAreDatesAndNoneRemovesThem)
{
    // Stamps are stored as the date kind, and a fractional part such as .5 or .25 reads back
    // unchanged.
    store.setLastUpdateProbeAt(1'700'000'123.5);
    store.setLastPrayerNotificationCopyRefreshAt(1'700'000'000.0);
    store.setLastUpdateCheckAt(1'700'000'200.0);
    EXPECT_EQ(defaults.value(SettingsKey::lastUpdateProbeAt), UserDefaultsValue(UserDefaultsDate{1'700'000'123.5}));
    EXPECT_EQ(defaults.value(SettingsKey::lastUpdateCheckAt), UserDefaultsValue(UserDefaultsDate{1'700'000'200.0}));
    EXPECT_EQ(store.lastUpdateProbeAt(), 1'700'000'123.5);
    EXPECT_EQ(store.lastPrayerNotificationCopyRefreshAt(), 1'700'000'000.0);
    EXPECT_EQ(store.lastUpdateCheckAt(), 1'700'000'200.0);
    store.setLastUpdateProbeAt(std::nullopt);
    store.setLastPrayerNotificationCopyRefreshAt(std::nullopt);
    store.setLastUpdateCheckAt(std::nullopt);
    EXPECT_TRUE(defaults.values().empty());
}

TEST_F(SettingsStoreTest, ReadsSeeWritesMadeBehindTheStore)
{
    // A value written straight to the defaults is seen on the next read, so the store holds no
    // cache.
    EXPECT_EQ(store.shafaq(), Shafaq::general);
    defaults.setString(SettingsKey::shafaq, "abyad");
    EXPECT_EQ(store.shafaq(), Shafaq::abyad);
}

TEST(SettingsStoreFileTest, SettingsSurviveARestart)
{
    TemporaryFolder folder;
    CapturingLogSink log;
    {
        FileUserDefaults defaults(folder.path(), log);
        SettingsStore store(defaults);
        store.setCalculationMethod(CalculationMethod::moonsightingCommittee);
        store.setMadhab(Madhab::hanafi);
        store.setManualLocation(-33.8688, 151.2093, "Sydney");
        store.setLastUpdateProbeAt(1'700'000'000.25);
        store.setCachedPrayerNotificationCopy(samplePayload());
    }
    FileUserDefaults defaults(folder.path(), log);
    SettingsStore store(defaults);
    EXPECT_EQ(store.calculationMethod(), CalculationMethod::moonsightingCommittee);
    EXPECT_EQ(store.madhab(), Madhab::hanafi);
    EXPECT_EQ(store.manualLatitude(), -33.8688);
    EXPECT_EQ(store.manualPlaceLabel(), "Sydney");
    EXPECT_EQ(store.lastUpdateProbeAt(), 1'700'000'000.25);
    EXPECT_EQ(store.cachedPrayerNotificationCopy(), samplePayload());
    // A clean round trip writes nothing to the log.
    EXPECT_TRUE(log.entries().empty());
}

TEST(SettingsStoreFileTest, AFileAdjustmentBeyondADayIsDroppedAndNamedInTheLog)
{
    TemporaryFolder folder;
    {
        // The file is written by hand so it can hold an adjustment of 100000 minutes, which the
        // store itself would never write.
        std::ofstream file(folder.path() / FileUserDefaults::fileName);
        file << R"({"format": 1, "values": {"adj_fajr": {"integer": 100000}, "adj_isha": {"integer": -1440},
                   "madhab": {"integer": 2}}})";
    }
    CapturingLogSink log;
    // Passing unusableEntryReason lets the file back end drop bad entries while loading and log
    // each one with its reason. Isha at exactly -1440 and madhab 2 pass and are kept.
    FileUserDefaults defaults(folder.path(), log, FileUserDefaults::defaultLockWait, SettingsStore::unusableEntryReason);
    SettingsStore store(defaults);
    EXPECT_FALSE(defaults.hasValue("adj_fajr"));
    EXPECT_EQ(store.prayerAdjustments(), (PrayerAdjustments{.isha = -1440}));
    EXPECT_EQ(store.madhab(), Madhab::hanafi);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries()[0].message.find("dropped: \"adj_fajr\" (an adjustment of 100000 minutes"),
              std::string::npos)
        << log.entries()[0].message;
}

TEST(DesktopPresentationOverrideTest, RawValuesMatchExactly)
{
    // Raw values are case-sensitive and listed in declaration order, and parsing accepts only
    // exact matches, so "MenuBar", "menu_bar", " notch" and the empty string give none.
    const std::array<std::string_view, 3> rawValues{"automatic", "notch", "menuBar"};
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        EXPECT_EQ(rawValue(allDesktopPresentationOverrides[i]), rawValues[i]) << "cases listed in order";
    EXPECT_EQ(desktopPresentationOverride("automatic"), DesktopPresentationOverride::automatic);
    EXPECT_EQ(desktopPresentationOverride("notch"), DesktopPresentationOverride::notch);
    EXPECT_EQ(desktopPresentationOverride("menuBar"), DesktopPresentationOverride::menuBar);
    for (std::string_view other : {"MenuBar", "menu_bar", " notch", ""})
        EXPECT_EQ(desktopPresentationOverride(other), std::nullopt) << other;
}

}  // namespace
}  // namespace zelmor
