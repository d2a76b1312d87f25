/*
 * Checks how AppBuildIdentity is read from a bundle information table of mixed-type values.
 * isTruthyPlistValue decides the test-build flag. fromInfo then trims and validates the label,
 * display name and bundle identifier, falling back to fixed defaults. The shared identity is built
 * once from the compiled-in table and must equal fromInfo on that same table.
 */
#include "core/AppBuildIdentity.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(IsTruthyPlistValueTest, FollowsTheRulesForEachKindOfValue)
{
    struct Case {
        std::optional<AppInfoValue> value;
        bool expected;
    };
    // Bools count as they are, numbers when non-zero, and strings only when they are exactly "1",
    // "true" or "yes" in any letter case. Surrounding whitespace is not trimmed, so " yes" and
    // "yes\n" are false, as are "ON", "2" and the empty string.
    const std::vector<Case> cases = {
        {std::nullopt, false},
        {AppInfoValue(true), true},
        {AppInfoValue(false), false},
        {AppInfoValue(std::int64_t{0}), false},
        {AppInfoValue(std::int64_t{1}), true},
        {AppInfoValue(std::int64_t{-2}), true},
        {AppInfoValue(0.0), false},
        {AppInfoValue(0.5), true},
        {AppInfoValue(std::string("1")), true},
        {AppInfoValue(std::string("TRUE")), true},
        {AppInfoValue(std::string("true")), true},
        {AppInfoValue(std::string("yEs")), true},
        {AppInfoValue(std::string("0")), false},
        {AppInfoValue(std::string("no")), false},
        {AppInfoValue(std::string(" yes")), false},
        {AppInfoValue(std::string("yes\n")), false},
        {AppInfoValue(std::string("ON")), false},
        {AppInfoValue(std::string("")), false},
        {AppInfoValue(std::string("2")), false},
    };
    for (const auto& testCase : cases) {
        // The printed optional value identifies the failing case, since the table rows have no
        // names.
        SCOPED_TRACE(testing::PrintToString(testCase.value));
        EXPECT_EQ(isTruthyPlistValue(testCase.value), testCase.expected);
    }
}

TEST(AppBuildIdentityTest, IsBuiltFromTheInformationTable)
{
    struct Case {
        const char* name;
        AppInfoDictionary info;
        AppBuildIdentity expected;
    };
    // The fallback keychain service, which is the default bundle identifier plus ".desktop-link".
    const std::string defaultService = "com.zelmor.prayer.desktop-link";
    // A label is kept only when the flag is truthy, the label is text, and it is not blank after
    // trimming, where a no-break space counts as blank. The display name and identifier are
    // trimmed, and blank or non-text values fall back to the defaults; the identifier gets
    // ".desktop-link" appended.
    const std::vector<Case> cases = {
        {"empty table", {}, {false, std::nullopt, "Zelmor Prayer", defaultService}},
        {"label without the flag",
         {{"ZelmorTestBuildLabel", std::string("beta 3")}},
         {false, std::nullopt, "Zelmor Prayer", defaultService}},
        {"label with a false flag",
         {{"ZelmorTestBuild", std::string("no")}, {"ZelmorTestBuildLabel", std::string("beta 3")}},
         {false, std::nullopt, "Zelmor Prayer", defaultService}},
        {"lower-case yes with a padded label",
         {{"ZelmorTestBuild", std::string("yes")}, {"ZelmorTestBuildLabel", std::string("   QA build 7\n")}},
         {true, "QA build 7", "Zelmor Prayer", defaultService}},
        {"flag is the number 0", {{"ZelmorTestBuild", std::int64_t{0}}}, {false, std::nullopt, "Zelmor Prayer", defaultService}},
        {"label of spaces only",
         {{"ZelmorTestBuild", true}, {"ZelmorTestBuildLabel", std::string("  \t \u00a0")}},
         {true, std::nullopt, "Zelmor Prayer", defaultService}},
        {"label that is not text",
         {{"ZelmorTestBuild", std::int64_t{1}}, {"ZelmorTestBuildLabel", std::int64_t{7}}},
         {true, std::nullopt, "Zelmor Prayer", defaultService}},
        {"blank display name", {{"CFBundleDisplayName", std::string(" \n ")}},
         {false, std::nullopt, "Zelmor Prayer", defaultService}},
        {"padded display name and identifier",
         {{"CFBundleDisplayName", std::string(" Zelmor Dev\n")}, {"CFBundleIdentifier", std::string(" org.example.zp ")}},
         {false, std::nullopt, "Zelmor Dev", "org.example.zp.desktop-link"}},
        {"identifier that is not text", {{"CFBundleIdentifier", 3.0}},
         {false, std::nullopt, "Zelmor Prayer", defaultService}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto identity = AppBuildIdentity::fromInfo(testCase.info);
        // Fields are compared one by one so a failure names the field that differs.
        EXPECT_EQ(identity.isTestBuild, testCase.expected.isTestBuild);
        EXPECT_EQ(identity.testBuildLabel, testCase.expected.testBuildLabel);
        EXPECT_EQ(identity.displayName, testCase.expected.displayName);
        EXPECT_EQ(identity.keychainService, testCase.expected.keychainService);
    }
}

TEST(AppBuildIdentityTest, SharedIdentityComesFromTheCompiledInformationAndNeverChanges)
{
    const auto& first = AppBuildIdentity::shared();
    // Two calls return the same object, so the identity is built once and kept.
    EXPECT_EQ(&first, &AppBuildIdentity::shared());
    EXPECT_EQ(first, AppBuildIdentity::fromInfo(applicationInfo()));
}

// What a build configured without options carries.
TEST(AppBuildIdentityTest, TheDefaultBuildIsAReleaseOfZelmorPrayer)
{
    // The exact table compiled into a build without options; any extra or changed key fails the
    // equality.
    const AppInfoDictionary expectedInfo = {
        {"CFBundleDisplayName", std::string("Zelmor Prayer")},
        {"CFBundleIdentifier", std::string("com.zelmor.prayer")},
        {"CFBundleShortVersionString", std::string("1.0.0")},
        {"CFBundleVersion", std::string("1")},
    };
    EXPECT_EQ(applicationInfo(), expectedInfo);
    const auto& identity = AppBuildIdentity::shared();
    EXPECT_FALSE(identity.isTestBuild);
    EXPECT_EQ(identity.testBuildLabel, std::nullopt);
    EXPECT_EQ(identity.displayName, "Zelmor Prayer");
    EXPECT_EQ(identity.keychainService, "com.zelmor.prayer.desktop-link");
}

}  // namespace
}  // namespace zelmor
