/*
 * Runs one set of behaviour tests against both UserDefaults backends, the in-memory one and the
 * file-backed one, through a parameterised fixture whose make builds a store. Each KindCase writes
 * key "k" with one typed setter and lists what every typed getter must return, so the table states
 * the reading rules: a value reads back only as its own kind, except that integers also read as
 * doubles. Other tests cover absent keys, the bool reader with a default, replacement by a write
 * of another kind, and removal.
 */
#include "platform/settings/FileUserDefaults.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zelmor {
namespace {

// Both backends must read and write alike.
struct Backend {
    std::string name;
    // Takes the fixture's temporary folder and log sink. The in-memory backend ignores both.
    std::function<std::unique_ptr<UserDefaults>(const std::filesystem::path&, LogSink&)> make;
};

class UserDefaultsTest : public testing::TestWithParam<Backend> {
protected:
    // Each call builds a new store. With the file backend, stores made within one test share the
    // same folder.
    std::unique_ptr<UserDefaults> make() { return GetParam().make(folder.path(), log); }

    TemporaryFolder folder;
    CapturingLogSink log;
};

// What every typed reader gives for a key, after one typed write.
struct KindCase {
    std::string name;
    std::function<void(UserDefaults&)> write;
    // An empty optional in any reader field means that reader must return nothing for this kind.
    std::optional<std::string> string;
    std::optional<std::int64_t> integer;
    std::optional<bool> boolean;
    std::optional<double> number;
    std::optional<double> date;
    std::optional<UserDefaultsData> data;
};

std::vector<KindCase> kindCases()
{
    return {
        {"string", [](UserDefaults& d) { d.setString("k", "2"); }, "2", {}, {}, {}, {}, {}},
        {"emptyString", [](UserDefaults& d) { d.setString("k", ""); }, "", {}, {}, {}, {}, {}},
        {"integer", [](UserDefaults& d) { d.setInteger("k", 2); }, {}, 2, {}, 2.0, {}, {}},
        {"negativeInteger", [](UserDefaults& d) { d.setInteger("k", INT64_MIN); }, {}, INT64_MIN, {}, -9.223372036854775808e18, {}, {}},
        {"boolTrue", [](UserDefaults& d) { d.setBool("k", true); }, {}, {}, true, {}, {}, {}},
        {"boolFalse", [](UserDefaults& d) { d.setBool("k", false); }, {}, {}, false, {}, {}, {}},
        {"double", [](UserDefaults& d) { d.setDouble("k", 48.8566); }, {}, {}, {}, 48.8566, {}, {}},
        {"integralDouble", [](UserDefaults& d) { d.setDouble("k", 2.0); }, {}, {}, {}, 2.0, {}, {}},
        {"date", [](UserDefaults& d) { d.setDate("k", 1740832496.789); }, {}, {}, {}, {}, 1740832496.789, {}},
        {"data", [](UserDefaults& d) { d.setData("k", {0x7B, 0x7D}); }, {}, {}, {}, {}, {}, UserDefaultsData{0x7B, 0x7D}},
    };
}

void expectReads(const UserDefaults& defaults, const KindCase& expected)
{
    SCOPED_TRACE(expected.name);
    EXPECT_TRUE(defaults.hasValue("k"));
    EXPECT_EQ(defaults.stringValue("k"), expected.string);
    EXPECT_EQ(defaults.integerValue("k"), expected.integer);
    EXPECT_EQ(defaults.boolValue("k"), expected.boolean);
    EXPECT_EQ(defaults.doubleValue("k"), expected.number);
    EXPECT_EQ(defaults.dateValue("k"), expected.date);
    EXPECT_EQ(defaults.dataValue("k"), expected.data);
}

TEST_P(UserDefaultsTest, EachKindReadsOnlyAsItselfAndIntegersAlsoAsDoubles)
{
    for (const auto& kind : kindCases()) {
        auto defaults = make();
        kind.write(*defaults);
        expectReads(*defaults, kind);
    }
}

TEST_P(UserDefaultsTest, AbsentKeysReadAsNothing)
{
    auto defaults = make();
    EXPECT_FALSE(defaults->hasValue("missing"));
    EXPECT_EQ(defaults->stringValue("missing"), std::nullopt);
    EXPECT_EQ(defaults->integerValue("missing"), std::nullopt);
    EXPECT_EQ(defaults->doubleValue("missing"), std::nullopt);
    EXPECT_EQ(defaults->dateValue("missing"), std::nullopt);
    EXPECT_EQ(defaults->dataValue("missing"), std::nullopt);
    EXPECT_EQ(defaults->boolValue("missing"), std::nullopt);
}

TEST_P(UserDefaultsTest, BoolWithDefaultUsesTheDefaultOnlyWhenNoBooleanIsStored)
{
    auto defaults = make();
    EXPECT_TRUE(defaults->boolValue("sticky_reminder_enabled", true));
    defaults->setBool("sticky_reminder_enabled", false);
    EXPECT_FALSE(defaults->boolValue("sticky_reminder_enabled", true));
    defaults->setString("sticky_reminder_enabled", "false");
    // The string "false" is not a boolean, so the default true is returned instead of a parse of
    // the text.
    EXPECT_TRUE(defaults->boolValue("sticky_reminder_enabled", true));
}

TEST_P(UserDefaultsTest, AWriteOfAnotherKindReplacesTheValue)
{
    auto defaults = make();
    defaults->setString("madhab", "hanafi");
    defaults->setInteger("madhab", 2);
    EXPECT_EQ(defaults->stringValue("madhab"), std::nullopt);
    EXPECT_EQ(defaults->integerValue("madhab"), 2);
}

TEST_P(UserDefaultsTest, RemovalLeavesOtherKeys)
{
    auto defaults = make();
    defaults->setDouble("manual_lat", 30.0444);
    defaults->setDouble("manual_lon", 31.2357);
    defaults->removeValue("manual_lat");
    // Removing a key that was never written is allowed and leaves the others alone.
    defaults->removeValue("never_written");
    EXPECT_FALSE(defaults->hasValue("manual_lat"));
    EXPECT_EQ(defaults->doubleValue("manual_lon"), 31.2357);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, UserDefaultsTest,
    testing::Values(Backend{"InMemory", [](const std::filesystem::path&, LogSink&) -> std::unique_ptr<UserDefaults> {
                                return std::make_unique<InMemoryUserDefaults>();
                            }},
                    Backend{"File", [](const std::filesystem::path& folder, LogSink& log) -> std::unique_ptr<UserDefaults> {
                                return std::make_unique<FileUserDefaults>(folder, log);
                            }}),
    [](const testing::TestParamInfo<Backend>& info) { return info.param.name; });

}  // namespace
}  // namespace zelmor
