/*
 * Checks how AppDelegate chooses and switches between the notch and the tray (menu-bar)
 * presentations. The table cases set the stored override, whether a tray host exists and which
 * screens are attached, then compare the wanted choice with what was actually built. The later
 * tests change the screens, the override or the tray host after launch and read the teardown and
 * build steps from the journal, along with whether an expanded panel collapses. Further tables
 * cover the pending update version and the login item.
 */
#include "AppDelegateFixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace zelmor::apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Mode = AppDelegate::PrayerPresentationMode;
using Override = DesktopPresentationOverride;

enum class Screens { none, plain, notched };

struct PresentationCase {
    Override override;
    bool tray;
    Screens screens;
    // What shouldUseMenuBar returns; it can differ from built, because without a tray host the
    // notch is built anyway.
    bool menuBarWanted;
    Mode built;
};

class AppDelegatePresentationTest : public AppDelegateTest,
                                    public ::testing::WithParamInterface<PresentationCase> {};

TEST_P(AppDelegatePresentationTest, TheOverrideTheScreensAndTheTrayHostDecide)
{
    const auto& row = GetParam();
    presentations.trayAvailable = row.tray;
    if (row.screens == Screens::plain)
        screens.list = {plainScreen()};
    if (row.screens == Screens::notched)
        screens.list = {plainScreen(), notchedScreen()};
    // Stored by raw value before launch, so the delegate reads it when it first chooses.
    defaults.setString("desktop_presentation_override", std::string(rawValue(row.override)));
    launch();

    EXPECT_EQ(delegate->shouldUseMenuBar(), row.menuBarWanted);
    EXPECT_EQ(delegate->currentPresentationMode(), row.built);
    EXPECT_EQ(model().isNotchPresentation(), row.built == Mode::notch);
    // The stored choice is kept whatever was built.
    EXPECT_EQ(settings().desktopPresentationOverride(), row.override);
}

// Linux screens have no camera notch: automatic means the tray, where a tray host exists.
INSTANTIATE_TEST_SUITE_P(
    Table, AppDelegatePresentationTest,
    ::testing::Values(PresentationCase{Override::automatic, true, Screens::none, true, Mode::menuBar},
                      PresentationCase{Override::automatic, true, Screens::plain, true, Mode::menuBar},
                      PresentationCase{Override::automatic, true, Screens::notched, false, Mode::notch},
                      PresentationCase{Override::automatic, false, Screens::none, true, Mode::notch},
                      PresentationCase{Override::automatic, false, Screens::plain, true, Mode::notch},
                      PresentationCase{Override::notch, true, Screens::none, false, Mode::notch},
                      PresentationCase{Override::notch, true, Screens::plain, false, Mode::notch},
                      PresentationCase{Override::notch, false, Screens::plain, false, Mode::notch},
                      PresentationCase{Override::menuBar, true, Screens::none, true, Mode::menuBar},
                      PresentationCase{Override::menuBar, true, Screens::notched, true, Mode::menuBar},
                      PresentationCase{Override::menuBar, false, Screens::plain, true, Mode::notch},
                      PresentationCase{Override::menuBar, false, Screens::none, true, Mode::notch}));

class AppDelegateSwitchTest : public AppDelegateTest {
protected:
    void launchExpanded(bool onboarded)
    {
        // Version "2" counts as onboarded; when it is missing the model stays in onboarding and
        // cannot be expanded.
        if (onboarded)
            defaults.setString("onboarding_completed_version", "2");
        presentations.trayAvailable = true;
        // One notched screen with a tray host: automatic builds the notch.
        screens.list = {notchedScreen()};
        launch();
        if (onboarded)
            send(NotchViewModel::ToggleExpanded{});
        journal.clear();
    }
};

TEST_F(AppDelegateSwitchTest, AScreenChangeThatChangesNothingRebuildsNothing)
{
    launchExpanded(true);
    ASSERT_EQ(model().state.get(), NotchState::expanded);
    // The notched screen is still present, so the choice holds: nothing is rebuilt and the panel
    // stays expanded.
    screens.list = {notchedScreen(), plainScreen()};
    screens.changed();
    executor.runUntilIdle();
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(model().state.get(), NotchState::expanded);
}

TEST_F(AppDelegateSwitchTest, LosingTheNotchScreenSwitchesToTheTrayAndCollapses)
{
    launchExpanded(true);
    // Only a plain screen remains while a tray host exists, so automatic now wants the tray: the
    // notch is torn down before the menu bar is made, and the expanded panel returns to idle.
    screens.list = {plainScreen()};
    screens.changed();
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("tear down notch", "make menu bar"));
    EXPECT_EQ(model().state.get(), NotchState::idle);
    EXPECT_FALSE(model().isNotchPresentation());
}

TEST_F(AppDelegateSwitchTest, ASwitchDuringOnboardingDoesNotCollapse)
{
    launchExpanded(false);
    ASSERT_EQ(model().state.get(), NotchState::onboarding);
    // Onboarding is kept: the presentation is rebuilt, but the model is not collapsed.
    settings().setDesktopPresentationOverride(Override::menuBar);
    model().navigation()->desktopPresentationOverrideChanged();
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("tear down notch", "make menu bar"));
    EXPECT_EQ(model().state.get(), NotchState::onboarding);
}

// A tray host that starts after the application (a panel started beside it at log-in) or quits.
struct TrayHostCase {
    const char* name;
    Override override;
    bool onboarded;
    std::vector<std::string> whenItAppears;
    std::vector<std::string> whenItGoes;
    NotchState stateAfter;
};

class AppDelegateTrayHostTest : public AppDelegateTest, public ::testing::WithParamInterface<TrayHostCase> {};

TEST_P(AppDelegateTrayHostTest, ThePresentationFollowsTheTrayHostUnderTheSameRules)
{
    const auto& row = GetParam();
    if (row.onboarded)
        defaults.setString("onboarding_completed_version", "2");
    defaults.setString("desktop_presentation_override", std::string(rawValue(row.override)));
    screens.list = {plainScreen()};
    launch();
    // No tray host at launch, so the automatic and menuBar choices both start with the notch.
    ASSERT_EQ(delegate->currentPresentationMode(), Mode::notch);
    if (row.onboarded)
        send(NotchViewModel::ToggleExpanded{});
    journal.clear();

    // The tray host's change is handled on a later executor turn, so nothing is built until the
    // executor drains.
    presentations.setTrayAvailable(true);
    EXPECT_THAT(journal, IsEmpty()) << "decided on a later turn";
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAreArray(row.whenItAppears));
    EXPECT_EQ(model().state.get(), row.stateAfter);
    journal.clear();

    // When the host goes, the tray is torn down before the notch is made and shown.
    presentations.setTrayAvailable(false);
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAreArray(row.whenItGoes));
    EXPECT_EQ(delegate->currentPresentationMode(), Mode::notch);
    EXPECT_EQ(model().isNotchPresentation(), true);
    EXPECT_EQ(settings().desktopPresentationOverride(), row.override) << "the stored choice is kept";
}

// A notch choice ignores the tray host entirely, so the expanded panel stays expanded.
INSTANTIATE_TEST_SUITE_P(
    Table, AppDelegateTrayHostTest,
    ::testing::Values(
        TrayHostCase{"AutomaticTakesTheTrayAndCollapses", Override::automatic, true,
                     {"tear down notch", "make menu bar"}, {"tear down menu bar", "make notch", "show notch"},
                     NotchState::idle},
        TrayHostCase{"MenuBarChoiceDuringOnboardingDoesNotCollapse", Override::menuBar, false,
                     {"tear down notch", "make menu bar"}, {"tear down menu bar", "make notch", "show notch"},
                     NotchState::onboarding},
        TrayHostCase{"NotchChoiceStaysWithThePill", Override::notch, true, {}, {}, NotchState::expanded}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, AfterTerminationATrayHostChangesNothing)
{
    screens.list = {plainScreen()};
    launch();
    delegate->applicationWillTerminate();
    journal.clear();
    presentations.setTrayAvailable(true);
    executor.runUntilIdle();
    EXPECT_THAT(journal, IsEmpty());
    // Termination also removes the delegate's tray-host observer.
    EXPECT_TRUE(presentations.trayHostObservers.empty());
}

TEST_F(AppDelegateSwitchTest, TheOverrideEventSwitchesBackAndForth)
{
    launchExpanded(true);
    // With the tray host and the notched screen from launchExpanded, menuBar builds the tray and
    // automatic returns to the notch.
    send(NotchViewModel::SetDesktopPresentationOverride{Override::menuBar});
    EXPECT_EQ(delegate->currentPresentationMode(), Mode::menuBar);
    send(NotchViewModel::SetDesktopPresentationOverride{Override::automatic});
    EXPECT_EQ(delegate->currentPresentationMode(), Mode::notch);
    EXPECT_TRUE(model().isNotchPresentation());
}

struct PendingCase {
    const char* name;
    std::optional<std::string> running;
    std::string pending;
    bool dotShown;
};

class AppDelegatePendingVersionTest : public AppDelegateTest, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(AppDelegatePendingVersionTest, ANewerPendingVersionShowsTheDotElseItIsForgotten)
{
    const auto& row = GetParam();
    runningVersion = row.running;
    defaults.setString(AppDelegate::pendingUpdateVersionKey, row.pending);
    launch();
    EXPECT_EQ(model().updateAvailable.get(), row.dotShown);
    EXPECT_EQ(defaults.hasValue(AppDelegate::pendingUpdateVersionKey), row.dotShown);
}

// A pending version is kept only if it compares as newer: "12.0" equals "12", and with no running
// version "1" counts as newer while "0" does not.
INSTANTIATE_TEST_SUITE_P(Versions, AppDelegatePendingVersionTest,
                         ::testing::Values(PendingCase{"Newer", "12", "13", true},
                                           PendingCase{"Equal", "12", "12.0", false},
                                           PendingCase{"Older", "12", "9", false},
                                           PendingCase{"NoRunningVersion", std::nullopt, "1", true},
                                           PendingCase{"NoRunningVersionZero", std::nullopt, "0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoginCase {
    LoginItemService::Status status;
    bool wanted;
    std::vector<std::string> journal;
};

class AppDelegateLoginItemTest : public AppDelegateTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(AppDelegateLoginItemTest, TheLoginItemFollowsTheWantedState)
{
    launch();
    loginItems.current = GetParam().status;
    // Called after launch, so only this call's steps reach the journal.
    delegate->updateLoginItem(GetParam().wanted);
    EXPECT_THAT(journal, ElementsAreArray(GetParam().journal));
}

using Status = LoginItemService::Status;
// Only a mismatch acts: wanted on registers from notRegistered or notFound, and wanted off
// unregisters from enabled or requiresApproval; requiresApproval already counts as on.
INSTANTIATE_TEST_SUITE_P(Statuses, AppDelegateLoginItemTest,
                         ::testing::Values(LoginCase{Status::notRegistered, true, {"register login item"}},
                                           LoginCase{Status::enabled, true, {}},
                                           LoginCase{Status::requiresApproval, true, {}},
                                           LoginCase{Status::notFound, true, {"register login item"}},
                                           LoginCase{Status::notRegistered, false, {}},
                                           LoginCase{Status::enabled, false, {"unregister login item"}},
                                           LoginCase{Status::requiresApproval, false, {"unregister login item"}},
                                           LoginCase{Status::notFound, false, {}}));

TEST_F(AppDelegateTest, LoginItemFailuresAreLoggedAndTheSettingKept)
{
    launch();
    // Cleared so that only the two failure lines remain.
    log->clear();
    loginItems.current = Status::notRegistered;
    loginItems.registerError = "cannot write the autostart entry: Permission denied";
    delegate->updateLoginItem(true);
    loginItems.current = Status::enabled;
    loginItems.unregisterError = "cannot remove the autostart entry: Permission denied";
    delegate->updateLoginItem(false);
    EXPECT_THAT(log->messages(),
                ElementsAre("Login item register failed: cannot write the autostart entry: Permission denied",
                            "Login item unregister failed: cannot remove the autostart entry: Permission denied"));
    // The setting stays on even after the failed unregister.
    EXPECT_TRUE(settings().launchAtLogin());
}

}  // namespace
}  // namespace zelmor::apptest
