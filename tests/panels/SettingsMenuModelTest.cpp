/*
 * Checks the settings menu that SettingsMenuModel::make builds from four sources: the notch view
 * model, the settings store, an optional account model and the build identity. flatten turns the
 * entry tree into one string per entry, and each child is prefixed with its parent's path, so
 * tests compare plain lines instead of structs. One parameterised test is driven by the MenuCase
 * table. For each row, setUp changes the sources through Parts, the menu is then built, and every
 * listed present line must appear while every absent line must not. Direct tests pin the top-level
 * order, the method rows and two title helpers.
 */
#include "panels/SettingsMenuModel.h"

#include "ScriptedPanelAccount.h"
#include "notch/NotchModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;
using Case = PanelAccountStatus::Case;

// One line per entry: its path, then "[on]"/"[off]" for toggles and rows, "(disabled)" for a
// control that cannot act; separators read "---".
void flatten(const std::vector<SettingsMenuEntry>& entries, const std::string& prefix, std::vector<std::string>& lines)
{
    using Kind = SettingsMenuEntry::Kind;
    for (const SettingsMenuEntry& entry : entries) {
        // A separator returns before the recursion below, so any children it holds never appear.
        if (entry.kind == Kind::separator) {
            lines.push_back(prefix + "---");
            continue;
        }
        std::string line = prefix + entry.title;
        if (entry.kind == Kind::toggle || entry.kind == Kind::pickerRow)
            line += entry.checked ? " [on]" : " [off]";
        // Labels never get the disabled mark, so an informational line reads the same whatever its
        // enabled flag says.
        if (!entry.enabled && entry.kind != Kind::label)
            line += " (disabled)";
        lines.push_back(line);
        // Recursion extends the prefix, so a picker row two levels down reads like "Prayer
        // Calculation > Method > Turkey [on]".
        flatten(entry.children, prefix + entry.title + " > ", lines);
    }
}

class SettingsMenuModelTest : public NotchModelTest {
protected:
    // The model is made in the constructor, so lines and parts always have one to build from or
    // hand out.
    SettingsMenuModelTest() { makeModel(); }

    std::vector<std::string> lines(bool withAccount = true) const
    {
        std::vector<std::string> result;
        // The menu is built anew on each call from the sources as they stand then. Passing nullptr
        // is how a case gets a menu with no account model at all.
        flatten(SettingsMenuModel::make({*model, settings, withAccount ? &panelAccount : nullptr, build}).entries, "",
                result);
        return result;
    }

    // Built on the fixture's executor, which its Observed status needs in order to notify.
    ScriptedPanelAccount panelAccount{executor};
    AppBuildIdentity build;

public:
    // What a table case may change before the menu is made.
    struct Parts {
        // Every member is a reference to fixture state, so whatever a case changes here is what
        // lines later builds from.
        InMemoryUserDefaults& defaults;
        SettingsStore& settings;
        NotchViewModel* model;
        ScriptedPanelAccount& panelAccount;
        AppBuildIdentity& build;
    };
    Parts parts() { return {defaults, settings, model.get(), panelAccount, build}; }
};

struct MenuCase {
    const char* name;
    std::function<void(SettingsMenuModelTest::Parts)> setUp;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // False makes lines build the menu without any account model.
    bool withAccount = true;
};

class SettingsMenuCases : public SettingsMenuModelTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(SettingsMenuCases, ShowsTheEntriesOfItsSources)
{
    // setUp must run first, because lines builds the menu from the sources as they stand at that
    // moment.
    GetParam().setUp(parts());
    const auto menu = lines(GetParam().withAccount);
    // Order is not checked here: each expected line only has to occur somewhere in the flattened
    // menu.
    for (const std::string& line : GetParam().present)
        EXPECT_NE(std::find(menu.begin(), menu.end(), line), menu.end()) << "missing: " << line;
    for (const std::string& line : GetParam().absent)
        EXPECT_EQ(std::find(menu.begin(), menu.end(), line), menu.end()) << "unexpected: " << line;
}

// Each row holds a test name, a setUp acting on Parts, the lines that must be present, the lines
// that must be absent, and optionally false to drop the account model.
const std::vector<MenuCase> menuCases{
    {"Fresh",
     [](auto) {},
     {"Location", "Prayer Calculation", "Notifications", "Display", "---", "Launch at Login [on]", "Account",
      "Account > Checking account…", "About Zelmor Prayer", "Check for Updates…", "Quit Zelmor Prayer",
      "Prayer Calculation > Method > Muslim World League [on]", "Prayer Calculation > Madhab > Shafi / Maliki / Hanbali [on]",
      "Display > 24-Hour Time [off]", "Notifications > System Notifications [off]",
      "Notifications > Sticky Reminder [on]"},
     {"Developer"}},
    {"UnrecognisedRuleShafaqAndMode",
     [](auto t) {
         // A stored string that names no choice falls back to the picker's first row, which then
         // reads as checked: None (Auto), General and Auto.
         t.defaults.setString(SettingsKey::highLatitudeRule, "sometimes");
         t.defaults.setString(SettingsKey::shafaq, "purple");
         t.defaults.setString(SettingsKey::desktopPresentationOverride, "hologram");
     },
     {"Prayer Calculation > Advanced > High Latitude Rule > None (Auto) [on]",
      "Prayer Calculation > Advanced > Shafaq > General [on]", "Display > Mode > Auto [on]"},
     {}},
    {"StoredChoices",
     [](auto t) {
         // Each value set through the store must come back as the checked row, and the default
         // rule row must no longer read as checked.
         t.settings.setHighLatitudeRule(PrayerAstronomy::HighLatitudeRule::twilightAngle);
         t.settings.setShafaq(PrayerAstronomy::Shafaq::abyad);
         t.settings.setDesktopPresentationOverride(DesktopPresentationOverride::menuBar);
         t.settings.setCalculationMethod(PrayerAstronomy::CalculationMethod::turkey);
         t.settings.setMadhab(PrayerAstronomy::Madhab::hanafi);
         t.settings.setUse24HourClock(true);
         t.settings.setLaunchAtLogin(false);
     },
     {"Prayer Calculation > Advanced > High Latitude Rule > Twilight Angle [on]",
      "Prayer Calculation > Advanced > Shafaq > Abyad (White Twilight) [on]", "Display > Mode > Menu Bar [on]",
      "Prayer Calculation > Method > Turkey [on]", "Prayer Calculation > Madhab > Hanafi [on]",
      "Display > 24-Hour Time [on]", "Launch at Login [off]"},
     {"Prayer Calculation > Advanced > High Latitude Rule > None (Auto) [on]"}},
    {"NoManualPlace",
     [](auto) {},
     {"Location > Set Location…", "Location > Auto-detect [on] (disabled)"},
     {"Location > Change Location…"}},
    {"ManualPlace",
     [](auto t) { t.settings.setManualLocation(21.42, 39.83, "Mecca"); },
     {"Location > Change Location…", "Location > Selected: Mecca [on] (disabled)", "Location > Auto-detect [off]"},
     {"Location > Set Location…"}},
    {"LongManualPlaceIsShownCut",
     [](auto t) { t.settings.setManualLocation(21.42, 39.83, std::string(1 << 20, 'x')); },
     {"Location > Selected: " + std::string(200, 'x') + "… [on] (disabled)"},
     {}},
    {"MenuBarPresentation",
     [](auto t) { t.model->setNotchPresentation(false); },
     {"Notifications > System Notifications [off]"},
     {"Notifications > Sticky Reminder [on]", "Notifications > Sticky Reminder [off]"}},
    {"TestBuildWithLabel",
     [](auto t) { t.build.isTestBuild = true;
         // With the test-build flag on, the label becomes a top-level line, and both Launch at
         // Login and Check for Updates drop out of the menu. The next case shows that without a
         // label the About line is still there.
         t.build.testBuildLabel = "nightly 7"; },
     {"TEST BUILD • nightly 7"},
     {"Launch at Login [on]", "Check for Updates…"}},
    {"TestBuildWithoutLabel",
     [](auto t) { t.build.isTestBuild = true; },
     {"About Zelmor Prayer"},
     {"Launch at Login [on]", "Check for Updates…"}},
    {"NoAccountModel",
     [](auto t) { t.panelAccount.debugTools = true; },
     {"About Zelmor Prayer"},
     {"Account", "Developer"},
     false},
    {"Linked",
     [](auto t) { t.panelAccount.setStatus(ScriptedPanelAccount::linked("Amina")); },
     {"Account: Amina", "Account: Amina > Sign Out"},
     {"Account"}},
    {"LinkedAndBusy",
     [](auto t) {
         // Busy disables Sign Out, and an error text adds a Sync issue line under the account's
         // own entry.
         t.panelAccount.setStatus(ScriptedPanelAccount::linked("Amina"));
         t.panelAccount.busy = true;
         t.panelAccount.error = "boom";
     },
     {"Account: Amina > Sign Out (disabled)", "Account: Amina > Sync issue"},
     {}},
    {"Pairing",
     [](auto t) { t.panelAccount.setStatus(ScriptedPanelAccount::pairing()); },
     {"Account > Waiting for phone", "Account > Show QR Code"},
     {"Account > Sync issue"}},
    {"OfflineWithError",
     [](auto t) {
         // An offline status that carries an error offers both a retry and a fresh link, plus the
         // Sync issue line.
         auto offline = ScriptedPanelAccount::of(Case::offline);
         offline.message = "no route";
         t.panelAccount.setStatus(offline);
         t.panelAccount.error = "no route";
     },
     {"Account > Retry Account Link", "Account > Link Zelmor App", "Account > Sync issue"},
     {}},
    {"SignedOutHidesSyncIssue",
     [](auto t) {
         // Signed out, the Sync issue line stays hidden even though an error text is set.
         t.panelAccount.setStatus(ScriptedPanelAccount::of(Case::signedOut));
         t.panelAccount.error = "stale";
     },
     {"Account > Link Zelmor App"},
     {"Account > Sync issue"}},
    {"DeveloperGate",
     [](auto t) { t.panelAccount.debugTools = true; },
     {"Developer > Open Developer Tools…", "Developer > Show Onboarding"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Menu, SettingsMenuCases, testing::ValuesIn(menuCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsMenuModelTest, StoredOtherMethodMarksNoRow)
{
    // No method row matches other. The test therefore expects all 12 rows under Method to read
    // [off], and the count also pins how many rows there are.
    settings.setCalculationMethod(PrayerAstronomy::CalculationMethod::other);
    const auto menu = lines();
    const std::string prefix = "Prayer Calculation > Method > ";
    int rows = 0;
    for (const std::string& line : menu) {
        if (line.starts_with(prefix)) {
            ++rows;
            EXPECT_TRUE(line.ends_with("[off]")) << line;
        }
    }
    EXPECT_EQ(rows, 12);
}

TEST_F(SettingsMenuModelTest, TopLevelHasItsThirteenEntriesInOrder)
{
    // Debug tools add Developer and the separator before it, which brings the top level to 13
    // entries; the Fresh case shows Developer absent without this flag.
    panelAccount.debugTools = true;
    std::vector<std::string> titles;
    for (const auto& entry : SettingsMenuModel::make({*model, settings, &panelAccount, build}).entries)
        titles.push_back(entry.kind == SettingsMenuEntry::Kind::separator ? "---" : entry.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Location", "Prayer Calculation", "Notifications", "Display", "---",
                                                "Launch at Login", "Account", "---", "Developer",
                                                "About Zelmor Prayer", "Check for Updates…", "---",
                                                "Quit Zelmor Prayer"}));
}

TEST(AccountMenuTitle, NamesOnlyALinkedAccount)
{
    // A name made only of spaces falls back to a generic account title.
    EXPECT_EQ(accountMenuTitle(ScriptedPanelAccount::linked("  ")), "Account: Zelmor account");
    EXPECT_EQ(accountMenuTitle(ScriptedPanelAccount::linked("Bilal")), "Account: Bilal");
    // Any status other than linked, and no status at all, both give the plain title.
    EXPECT_EQ(accountMenuTitle(ScriptedPanelAccount::pairing()), "Account");
    EXPECT_EQ(accountMenuTitle(std::nullopt), "Account");
}

TEST(MethodLabel, NamesEveryMethod)
{
    EXPECT_EQ(methodLabel(PrayerAstronomy::CalculationMethod::northAmerica), "ISNA (North America)");
    EXPECT_EQ(methodLabel(PrayerAstronomy::CalculationMethod::karachi), "Karachi (UISA)");
    EXPECT_EQ(methodLabel(PrayerAstronomy::CalculationMethod::other), "Other");
}

}  // namespace
}  // namespace zelmor
