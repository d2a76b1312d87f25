/*
 * Drives the settings menu the way a user would. Each test rebuilds the menu, walks its submenus
 * by visible title, triggers an entry and lets the manual executor run the work that follows. It
 * then checks the settings store, the navigation and account fakes, or the model state. The menu
 * is given two lambdas: one builds a SettingsMenuModel from the fixture's model, settings,
 * scripted account and build identity, and the other passes each chosen action to
 * performSettingsMenuAction. Because the model is built at rebuild time, changes to status, build
 * or settings show only after a rebuild. Other tests render the menu and its QR glyph to check
 * pixels, or check the QR layout geometry directly.
 */
#include "panels/views/SettingsMenu.h"
#include "panels/views/QRCodeSymbol.h"

#include "notch/NotchModelFixture.h"
#include "panels/ScriptedPanelAccount.h"

#include <QApplication>
#include <QIcon>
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
    // Only the first action whose text equals this level's title is followed, so a later entry
    // with the same title is never tried. A match partway along the path that has no submenu
    // yields null. The path must not be empty, because path[depth] is read before any size check.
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
    // The menu's model lambda dereferences model, so makeRefreshedModel must run before the first
    // rebuild. debugTools is set before any rebuild reads the scripted account.
    SettingsMenuTest()
    {
        makeRefreshedModel();
        attachNavigation();
        panelAccount.debugTools = true;
    }

    // Opens the menu afresh, triggers the action at `path` and runs what follows.
    void choose(const std::vector<std::string>& path)
    {
        // Rebuilding first means each choice sees the store as the previous choice left it, so
        // choosing the same toggle twice flips it twice.
        menu.rebuild();
        QAction* action = find(menu, path);
        // A failed ASSERT here returns only from choose, not from the calling test, which then
        // goes on to its own checks.
        ASSERT_NE(action, nullptr) << path.back();
        ASSERT_TRUE(action->isEnabled()) << path.back();
        action->trigger();
        // Triggered actions may post work to the executor, and running it until idle makes their
        // effects visible to the checks that follow.
        executor.runUntilIdle();
    }

    ScriptedPanelAccount panelAccount{executor};
    AppBuildIdentity build;
    // This factory runs on every rebuild, so the model always reflects the fixture's current
    // settings, account status and build identity.
    SettingsMenu menu{[this] { return SettingsMenuModel::make({*model, settings, &panelAccount, build}); },
                      [this](const SettingsMenuAction& action) {
                          performSettingsMenuAction(action, *model, &panelAccount, executor);
                      }};
};

// Each choice is followed by a check of the matching store getter. "None (Auto)" must clear the
// high latitude rule to nullopt rather than store a value.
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
    // The default of true means this passes only when the key was actually written as false, not
    // when it is absent.
    EXPECT_FALSE(settings.boolValue(SettingsKey::stickyReminderEnabled, true));
    choose({"Notifications", "System Notifications"});
    // Both the live model and the persisted preferences are checked, so the action has to update
    // each of them.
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
    // One navigation call per button, in the same order the buttons were chosen.
    EXPECT_EQ(navigation->calls, (std::vector<std::string>{"location", "adjustments", "about", "update", "debug"}));

    // Once a manual place is stored, the Location submenu lists it as a checked "Selected:" entry.
    // Choosing Auto-detect must then clear the stored latitude.
    settings.setManualLocation(21.42, 39.83, "Mecca");
    menu.rebuild();
    EXPECT_TRUE(find(menu, {"Location", "Selected: Mecca"})->isChecked());
    choose({"Location", "Auto-detect"});
    EXPECT_FALSE(settings.manualLatitude());
}

TEST_F(SettingsMenuTest, AccountEntriesFollowTheStatus)
{
    menu.rebuild();
    // Before any status is set the account is still starting, and its only entry is disabled.
    EXPECT_FALSE(find(menu, {"Account", "Checking account…"})->isEnabled());

    panelAccount.setStatus(ScriptedPanelAccount::of(PanelAccountStatus::Case::offline));
    // Choosing Retry twice records two separate starts, so repeated retries are not merged.
    choose({"Account", "Retry Account Link"});
    choose({"Account", "Retry Account Link"});
    EXPECT_EQ(panelAccount.calls, (std::vector<std::string>{"start", "start"}));
    choose({"Account", "Link Zelmor App"});
    EXPECT_EQ(navigation->calls, std::vector<std::string>{"pairing"});

    // Once linked, the submenu's title carries the account's name, so the path to Sign Out changes
    // with the status.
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
    // Marking the build as a test build adds a disabled top-level line built from the label and
    // removes the Check for Updates entry.
    build.isTestBuild = true;
    build.testBuildLabel = "nightly 7";
    menu.rebuild();
    QAction* line = find(menu, {"TEST BUILD • nightly 7"});
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isEnabled());
    EXPECT_EQ(find(menu, {"Check for Updates…"}), nullptr);
}

TEST(QRCodeSymbol, ThreeFindersInTheirCornersAndModulesInTheFourth)
{
    // With a size of 32, each finder is 14 wide. The finders take the top-left, top-right (x 18)
    // and bottom-left (y 18) corners, which leaves the square from 18 to 32 for modules.
    const QRCodeSymbolLayout layout = layoutQRCodeSymbol(32);
    EXPECT_EQ(layout.finders[0], (Rect{0, 0, 14, 14}));
    EXPECT_EQ(layout.finders[1], (Rect{18, 0, 14, 14}));
    EXPECT_EQ(layout.finders[2], (Rect{0, 18, 14, 14}));
    EXPECT_EQ(layout.ringWidth, 3);
    // A ring width of 3 plus a gap of 2 puts each dot 5 in from its ring on every side. For
    // example, the ring at x 0..14 has its dot at x 5..9, and both are centred on 7.
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect& ring = layout.finders[i];
        const Rect& dot = layout.finderDots[i];
        EXPECT_EQ(dot.midX(), ring.midX());
        EXPECT_EQ(dot.midY(), ring.midY());
        EXPECT_EQ(dot.x - ring.x - layout.ringWidth, 2) << "a gap inside the ring";
    }
    ASSERT_FALSE(layout.modules.empty());
    // Every data module must lie wholly inside the bottom-right square, clear of all three
    // finders.
    for (const Rect& module : layout.modules) {
        EXPECT_GE(module.x, 18);
        EXPECT_GE(module.y, 18);
        EXPECT_LE(module.maxX(), 32);
        EXPECT_LE(module.maxY(), 32);
    }
}

TEST_F(SettingsMenuTest, WaitingForPhoneShowsOurQRCodeGlyph)
{
    panelAccount.setStatus(ScriptedPanelAccount::of(PanelAccountStatus::Case::pairing));
    menu.rebuild();
    QAction* waiting = find(menu, {"Account", "Waiting for phone"});
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->isEnabled());
    // Both icon modes must draw the glyph, because the entry is disabled and the menu shows the
    // Disabled pixmap.
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        // At 48 px the grid's unit is 2.625 px, a margin of 3 px around it.
        const QImage glyph = waiting->icon().pixmap(48, mode).toImage();
        ASSERT_FALSE(glyph.isNull());
        // Coverage is read from alpha alone, so the probes test where the glyph is drawn, not its
        // colour.
        const auto ink = [&](int x, int y) { return qAlpha(glyph.pixel(x, y)); };
        // From the existing comment, 16 units of 2.625 px fill the 42 px between the 3 px margins.
        // Probes at 12 and 35 px therefore sit about 3.4 and 12.2 units in.
        EXPECT_GT(ink(4, 12), 200) << "the top left finder's ring";
        EXPECT_EQ(ink(8, 12), 0) << "inside the ring";
        EXPECT_GT(ink(12, 12), 200) << "its dot";
        EXPECT_EQ(ink(24, 12), 0) << "between the top finders";
        EXPECT_GT(ink(35, 12), 200) << "the top right finder's dot";
        EXPECT_GT(ink(12, 35), 200) << "the bottom left finder's dot";
        EXPECT_GT(ink(35, 35), 200) << "the middle module of the fourth corner";
    }
    const QImage disabled = waiting->icon().pixmap(48, QIcon::Disabled).toImage();
    // The disabled glyph is tinted with the palette's disabled text colour, so it matches the
    // entry's own text.
    EXPECT_EQ(disabled.pixelColor(12, 12).rgb(), menu.palette().color(QPalette::Disabled, QPalette::Text).rgb())
        << "in the colour of the entry's text";
}

TEST_F(SettingsMenuTest, MenusAreDarkWithWhiteRowsAndFaintDisabledOnes)
{
    menu.rebuild();
    // Pops the menu up, grabs it as an image and hides it again. The most frequent pixel value is
    // taken as the background and the brightest grey level as the text.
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
        // A background grey of 7 to 13 means a near-black menu, and a peak above 200 means white
        // text.
        EXPECT_NEAR(background, 10, 3) << path.back();
        EXPECT_GT(text, 200) << path.back();
    }
    const auto [background, text] = look(menu);
    EXPECT_NEAR(background, 10, 3);
    EXPECT_GT(text, 200);
    // While the account starts, its submenu holds one inert line.
    const auto [accountBackground, inert] = look(*find(menu, {"Account"})->menu());
    EXPECT_NEAR(accountBackground, 10, 3);
    // A peak grey between 50 and 110 means the disabled line is dimmed yet still visible against
    // the dark background.
    EXPECT_LT(inert, 110);
    EXPECT_GT(inert, 50);
}

TEST_F(SettingsMenuTest, RebuildingLeavesNoOldSubmenus)
{
    menu.rebuild();
    // Rebuilding must delete or reuse the previous submenus; otherwise the count of QMenu children
    // would grow with each rebuild.
    const auto first = menu.findChildren<QMenu*>().size();
    menu.rebuild();
    menu.rebuild();
    EXPECT_EQ(menu.findChildren<QMenu*>().size(), first);
}

}  // namespace
}  // namespace zelmor
