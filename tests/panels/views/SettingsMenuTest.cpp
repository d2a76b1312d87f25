#include "panels/views/SettingsMenu.h"

#include "notch/NotchModelFixture.h"
#include "panels/ScriptedPanelAccount.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;
using PrayerAstronomy::CalculationMethod;

// The action at a path of titles, or null.
QAction* find(const QMenu& menu, const std::vector<std::string>& path, std::size_t depth = 0)
{
    for (QAction* action : menu.actions()) {
        if (action->text().toStdString() != path[depth])
            continue;
        if (depth + 1 == path.size())
            return action;
        return action->menu() ? find(*action->menu(), path, depth + 1) : nullptr;
    }
    return nullptr;
}

class SettingsMenuTest : public NotchModelTest {
protected:
    SettingsMenuTest()
    {
        makeRefreshedModel();
        attachNavigation();
        panelAccount.debugTools = true;
    }

    // Opens the menu afresh, triggers the action at `path` and runs what follows.
    void choose(const std::vector<std::string>& path)
    {
        menu.rebuild();
        QAction* action = find(menu, path);
        ASSERT_NE(action, nullptr) << path.back();
        ASSERT_TRUE(action->isEnabled()) << path.back();
        action->trigger();
        executor.runUntilIdle();
    }

    ScriptedPanelAccount panelAccount{executor};
    AppBuildIdentity build;
    SettingsMenu menu{[this] { return SettingsMenuModel::make({*model, settings, &panelAccount, build}); },
                      [this](const SettingsMenuAction& action) {
                          performSettingsMenuAction(action, *model, &panelAccount, executor);
                      }};
};

TEST_F(SettingsMenuTest, EveryPickerAndToggleReachesTheStore)
{
    choose({"Prayer Calculation", "Method", "Egyptian General Authority"});
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    choose({"Prayer Calculation", "Madhab", "Hanafi"});
    EXPECT_EQ(settings.madhab(), PrayerAstronomy::Madhab::hanafi);
    choose({"Prayer Calculation", "Advanced", "High Latitude Rule", "Seventh of the Night"});
    EXPECT_EQ(settings.highLatitudeRule(), PrayerAstronomy::HighLatitudeRule::seventhOfTheNight);
    choose({"Prayer Calculation", "Advanced", "High Latitude Rule", "None (Auto)"});
    EXPECT_EQ(settings.highLatitudeRule(), std::nullopt);
    choose({"Prayer Calculation", "Advanced", "Shafaq", "Ahmer (Red Twilight)"});
    EXPECT_EQ(settings.shafaq(), PrayerAstronomy::Shafaq::ahmer);
    choose({"Notifications", "Sticky Reminder"});
    EXPECT_FALSE(settings.boolValue(SettingsKey::stickyReminderEnabled, true));
    choose({"Notifications", "System Notifications"});
    EXPECT_TRUE(model->notificationPreferences->masterEnabled);
    EXPECT_TRUE(settings.notificationPreferences().masterEnabled);
    choose({"Display", "24-Hour Time"});
    EXPECT_TRUE(settings.use24HourClock());
    choose({"Launch at Login"});
    EXPECT_FALSE(settings.launchAtLogin());
    choose({"Display", "Mode", "Menu Bar"});
    EXPECT_EQ(settings.desktopPresentationOverride(), DesktopPresentationOverride::menuBar);
}

TEST_F(SettingsMenuTest, ButtonsOpenTheirWindowsAndAutoDetectDropsTheManualPlace)
{
    choose({"Location", "Set Location…"});
    choose({"Prayer Calculation", "Advanced", "Time Adjustments…"});
    choose({"About Zelmor Prayer"});
    choose({"Check for Updates…"});
    choose({"Developer", "Open Developer Tools…"});
    EXPECT_EQ(navigation->calls, (std::vector<std::string>{"location", "adjustments", "about", "update", "debug"}));

    settings.setManualLocation(21.42, 39.83, "Mecca");
    menu.rebuild();
    EXPECT_TRUE(find(menu, {"Location", "Selected: Mecca"})->isChecked());
    choose({"Location", "Auto-detect"});
    EXPECT_FALSE(settings.manualLatitude());
}

TEST_F(SettingsMenuTest, AccountEntriesFollowTheStatus)
{
    menu.rebuild();
    EXPECT_FALSE(find(menu, {"Account", "Checking account…"})->isEnabled());

    panelAccount.setStatus(ScriptedPanelAccount::of(PanelAccountStatus::Case::offline));
    choose({"Account", "Retry Account Link"});
    choose({"Account", "Retry Account Link"});
    EXPECT_EQ(panelAccount.calls, (std::vector<std::string>{"start", "start"}));
    choose({"Account", "Link Zelmor App"});
    EXPECT_EQ(navigation->calls, std::vector<std::string>{"pairing"});

    panelAccount.setStatus(ScriptedPanelAccount::linked("Amina"));
    account.linked = true;
    choose({"Account: Amina", "Sign Out"});
    EXPECT_NE(std::find(account.calls.begin(), account.calls.end(), "signOut"), account.calls.end());
}

TEST_F(SettingsMenuTest, ShowOnboardingAndQuit)
{
    choose({"Developer", "Show Onboarding"});
    EXPECT_EQ(model->state.get(), NotchState::onboarding);
    choose({"Quit Zelmor Prayer"});
    EXPECT_EQ(host.terminations, 1);
}

TEST_F(SettingsMenuTest, TestBuildLineIsADisabledYellowLine)
{
    build.isTestBuild = true;
    build.testBuildLabel = "nightly 7";
    menu.rebuild();
    QAction* line = find(menu, {"TEST BUILD • nightly 7"});
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isEnabled());
    EXPECT_EQ(find(menu, {"Check for Updates…"}), nullptr);
}

TEST_F(SettingsMenuTest, MenusAreDarkWithWhiteRowsAndFaintDisabledOnes)
{
    menu.rebuild();
    const auto look = [](QMenu& shown) {
        shown.popup(QPoint(0, 0));
        const QImage image = shown.grab().toImage();
        shown.hide();
        std::map<QRgb, int> counts;
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ++counts[pixel];
                brightest = std::max(brightest, qGray(pixel));
            }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        return std::pair(qGray(most->first), brightest);
    };
    for (const std::vector<std::string>& path : std::vector<std::vector<std::string>>{
             {"Location"}, {"Prayer Calculation", "Advanced"}}) {
        const auto [background, text] = look(*find(menu, path)->menu());
        EXPECT_NEAR(background, 10, 3) << path.back();
        EXPECT_GT(text, 200) << path.back();
    }
    const auto [background, text] = look(menu);
    EXPECT_NEAR(background, 10, 3);
    EXPECT_GT(text, 200);
    // While the account starts, its submenu holds one inert line.
    const auto [accountBackground, inert] = look(*find(menu, {"Account"})->menu());
    EXPECT_NEAR(accountBackground, 10, 3);
    EXPECT_LT(inert, 110);
    EXPECT_GT(inert, 50);
}

TEST_F(SettingsMenuTest, RebuildingLeavesNoOldSubmenus)
{
    menu.rebuild();
    const auto first = menu.findChildren<QMenu*>().size();
    menu.rebuild();
    menu.rebuild();
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), first);
}

}  // namespace
}  // namespace zelmor
