/*
 * Checks what AppDelegate does at launch, on navigation steps, on system events and at
 * termination, mostly by comparing the fixture's journal with expected step lists. Many tests are
 * table-driven: a case struct holds the inputs and expected journal, and a name lambda turns each
 * row into the test's name. Because the executor is manual, each test chooses when to drain it,
 * which separates the steps run synchronously inside applicationDidFinishLaunching from queued
 * work such as the account start.
 */
#include "AppDelegateFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zelmor::apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Mode = AppDelegate::PrayerPresentationMode;

bool contains(const Journal& journal, const std::string& entry)
{
    return std::ranges::find(journal, entry) != journal.end();
}

TEST_F(AppDelegateTest, FirstLaunchBuildsEverythingInOrderAndSendsStartLast)
{
    screens.list = {plainScreen()};
    environment["ZELMOR_DESKTOP_API_BASE_URL"] = "https://link.example.com";
    makeDelegate();
    delegate->applicationDidFinishLaunching();

    // Checked before draining, so only synchronous steps appear; "capture onboarding_started"
    // shows that empty defaults count as a user who has not onboarded.
    EXPECT_THAT(journal, ElementsAre("crash reporting", "configure analytics", "accessory policy", "make account",
                                     "notification delegate", "make updater", "capture onboarding_started",
                                     "observe screens", "make notch", "show notch", "make windows with account",
                                     "register login item"));
    // `start` was the last step: the model is in onboarding, and the account's task has not begun.
    EXPECT_EQ(model().state.get(), NotchState::onboarding);
    EXPECT_EQ(delegate->currentPresentationMode(), AppDelegate::PrayerPresentationMode::notch);
    EXPECT_TRUE(model().isNotchPresentation());
    // The clock stays unavailable until the account reports a staff status.
    EXPECT_FALSE(delegate->clock()->isAvailable.get());

    // Draining runs the queued work: the account starts exactly once and the copy refresh sends
    // its first request.
    executor.runUntilIdle();
    EXPECT_TRUE(contains(journal, "account start"));
    EXPECT_EQ(std::ranges::count(journal, "account start"), 1);
    // The copy refresh loop ran its first round against the link API.
    EXPECT_FALSE(http->urls.empty());
}

// The install token is read only for a link server that takes requests; one left at the build's
// placeholder host takes none, so nothing asks the keyring for it, nor the server for the copy.
struct LinkServerCase {
    const char* name;
    std::string baseURL;
    // True means both a keyring read and an HTTP request are expected.
    bool tokenRead;
};

class AppDelegateLinkServerTest : public AppDelegateTest, public ::testing::WithParamInterface<LinkServerCase> {};

TEST_P(AppDelegateLinkServerTest, TheInstallTokenIsReadOnlyForAServerThatTakesRequests)
{
    environment["ZELMOR_DESKTOP_API_BASE_URL"] = GetParam().baseURL;
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    executor.runUntilIdle();
    // All three checks follow tokenRead: a placeholder host gives no keyring read, no request and
    // so no refresh-failure line; a configured host reaches the failing transport, and the refresh
    // logs its failure.
    EXPECT_EQ(passwords->reads > 0, GetParam().tokenRead);
    EXPECT_EQ(!http->urls.empty(), GetParam().tokenRead);
    const bool copyRefreshFailed = std::ranges::any_of(log->entries(), [](const LogEntry& entry) {
        return entry.message.starts_with("Failed to refresh prayer notification copy");
    });
    EXPECT_EQ(copyRefreshFailed, GetParam().tokenRead) << "the copy is asked for only where the link is configured";
}

// The first two rows are placeholder hosts, one with a subdomain and a path; only the third is a
// configured server.
INSTANTIATE_TEST_SUITE_P(
    Table, AppDelegateLinkServerTest,
    ::testing::Values(LinkServerCase{"Placeholder", "https://api.zelmor-prayer.invalid", false},
                      LinkServerCase{"PlaceholderSubdomain", "https://link.staging.zelmor.invalid/v2", false},
                      LinkServerCase{"Configured", "https://link.example.com", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each address variable that holds no web address is named in the log, once, at launch; one that is
// unset, empty or a web address is not.
struct AddressOverrideCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> named;
};

class AppDelegateAddressOverrideTest : public AppDelegateTest,
                                       public ::testing::WithParamInterface<AddressOverrideCase> {};

TEST_P(AppDelegateAddressOverrideTest, AnIgnoredAddressVariableIsNamedOnceInTheLog)
{
    environment = GetParam().environment;
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    executor.runUntilIdle();
    // A second launch call checks the "once": it must not log the ignored variables again.
    delegate->applicationDidFinishLaunching();
    std::vector<std::string> named;
    for (const LogEntry& entry : log->entries()) {
        if (entry.message.ends_with("is ignored: it is not an http or https URL; the built-in address is used")) {
            EXPECT_EQ(entry.category, "app");
            EXPECT_EQ(entry.level, LogLevel::error);
            // The variable's name is the message up to its first space, so
            // "ZELMOR_GEOCODER_BASE_URL is ignored: ..." yields "ZELMOR_GEOCODER_BASE_URL".
            named.push_back(entry.message.substr(0, entry.message.find(' ')));
        }
    }
    EXPECT_EQ(named, GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppDelegateAddressOverrideTest,
    ::testing::Values(
        AddressOverrideCase{"NoneSet", {}, {}},
        AddressOverrideCase{"WebAddressesAndEmpty",
                            {{"ZELMOR_DESKTOP_API_BASE_URL", "https://link.example.com"},
                             {"ZELMOR_DESKTOP_SUPABASE_URL", "HTTP://127.0.0.1:4000"},
                             {"ZELMOR_GEOCODER_BASE_URL", ""},
                             {"ZELMOR_UPDATE_FEED_URL", "http://127.0.0.1:9/feed.json"}},
                            {}},
        AddressOverrideCase{"EachOneIgnored",
                            {{"ZELMOR_DESKTOP_API_BASE_URL", "link.example.com"},
                             {"ZELMOR_DESKTOP_SUPABASE_URL", "wss://rt.example.com"},
                             {"ZELMOR_GEOCODER_BASE_URL", "htps://geo.example.com"},
                             {"ZELMOR_UPDATE_FEED_URL", "file:///tmp/feed.json"}},
                            {"ZELMOR_DESKTOP_API_BASE_URL", "ZELMOR_DESKTOP_SUPABASE_URL", "ZELMOR_GEOCODER_BASE_URL",
                             "ZELMOR_UPDATE_FEED_URL"}},
        AddressOverrideCase{"OneAmongWebAddresses",
                            {{"ZELMOR_DESKTOP_API_BASE_URL", "https://link.example.com"},
                             {"ZELMOR_GEOCODER_BASE_URL", "not a url"}},
                            {"ZELMOR_GEOCODER_BASE_URL"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, ASecondLaunchCallDoesNothing)
{
    // launch has already emptied the journal, so any step the repeated call made would show up
    // here.
    launch();
    delegate->applicationDidFinishLaunching();
    EXPECT_THAT(journal, IsEmpty());
}

struct BuildCase {
    const char* name;
    bool testBuild;
    std::vector<std::string> journal;
    // Whether the stored pending version survives launch, and so whether the update dot is shown.
    bool pendingVersionKept;
    std::vector<std::string> navigationJournal;  // the steps called after the launch
};

class AppDelegateBuildTest : public AppDelegateTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(AppDelegateBuildTest, TestBuildsSkipTheirSteps)
{
    const auto& row = GetParam();
    screens.list = {plainScreen()};
    // Pending version 99 against the running 12: a release build keeps it and shows the dot, while
    // in a test build the key is gone after launch.
    defaults.setString(AppDelegate::pendingUpdateVersionKey, "99");
    makeDelegate(row.testBuild);
    delegate->applicationDidFinishLaunching();

    // Checked before draining, so only the synchronous launch steps are compared.
    EXPECT_THAT(journal, ElementsAreArray(row.journal));
    EXPECT_EQ(defaults.hasValue(AppDelegate::pendingUpdateVersionKey), row.pendingVersionKept);
    EXPECT_EQ(model().updateAvailable.get(), row.pendingVersionKept);
    executor.runUntilIdle();
    EXPECT_TRUE(contains(journal, "account start"));

    // A test build neither probes nor updates nor touches the login item; the rest of the
    // navigation works as in any other build.
    const auto navigation = model().navigation();
    ASSERT_NE(navigation, nullptr);
    journal.clear();
    // Marked onboarded before the navigation step, so completing onboarding can lead to a probe.
    settings().markOnboardingComplete();
    navigation->onboardingCompleted();
    executor.runUntilIdle();
    // An enabled login item gives setLoginItem(false) something to unregister in the release row.
    loginItems.current = LoginItemService::Status::enabled;
    navigation->openUpdateWindow();
    navigation->setLoginItem(false);
    navigation->openAbout();
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAreArray(row.navigationJournal));
}

// The test row drops crash reporting, the updater, the onboarding event and the login item at
// launch, and of the navigation keeps only the about window.
INSTANTIATE_TEST_SUITE_P(
    Builds, AppDelegateBuildTest,
    ::testing::Values(
        BuildCase{"release", false,
                  {"crash reporting", "configure analytics", "accessory policy", "make account",
                   "notification delegate", "make updater", "capture onboarding_started", "observe screens",
                   "make notch", "show notch", "make windows with account", "register login item"},
                  true,
                  {"quiet check", "capture update_initiated", "notch level -1", "close windows", "regular policy",
                   "activate", "user check", "unregister login item", "about window"}},
        BuildCase{"test", true,
                  {"configure analytics", "accessory policy", "make account", "notification delegate",
                   "observe screens", "make notch", "show notch", "make windows with account"},
                  false,
                  {"about window"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, AnOnboardedUserGetsNoOnboardingEventAndAStoredSwitchOffIsKept)
{
    // Onboarding version "2" counts as onboarded; a stored launch_at_login of false with an
    // enabled login item makes launch unregister it.
    defaults.setString("onboarding_completed_version", "2");
    defaults.setBool("launch_at_login", false);
    loginItems.current = LoginItemService::Status::enabled;
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(contains(journal, "capture onboarding_started"));
    EXPECT_TRUE(contains(journal, "unregister login item"));
}

TEST_F(AppDelegateTest, WithoutAnAccountModelEveryAccountStepIsSkipped)
{
    withAccount = false;
    launch();
    EXPECT_FALSE(contains(journal, "account start"));
    // With no account model, termination records no "account stop" either.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(contains(journal, "account stop"));
}

// Each step of the navigation the delegate gives the model, what it reaches, after a launch in the
// notch presentation.
struct NavigationCase {
    const char* name;
    std::function<void(NotchViewModel&)> fire;
    std::vector<std::string> journal;
};

class AppDelegateNavigationTest : public AppDelegateTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(AppDelegateNavigationTest, NavigationStepsReachTheirTargets)
{
    launch();
    ASSERT_NE(model().navigation(), nullptr);
    // launch has emptied the journal, so only the step's own effects are compared.
    GetParam().fire(model());
    executor.runUntilIdle();
    EXPECT_THAT(journal, ElementsAreArray(GetParam().journal));
}

// Each row runs one navigation step; opening the update window lowers the notch level to -1 and
// closes windows before the user-initiated check, and an override change with nothing stored
// differently builds nothing.
INSTANTIATE_TEST_SUITE_P(
    Steps, AppDelegateNavigationTest,
    ::testing::Values(
        NavigationCase{"ManualLocation", [](NotchViewModel& m) { m.navigation()->requestManualLocation(); }, {"location window"}},
        NavigationCase{"About", [](NotchViewModel& m) { m.navigation()->openAbout(); }, {"about window"}},
        NavigationCase{"Adjustments", [](NotchViewModel& m) { m.navigation()->openAdjustments(); }, {"adjustments window"}},
        NavigationCase{"Pairing", [](NotchViewModel& m) { m.navigation()->openDesktopPairing(); }, {"pairing window"}},
        NavigationCase{"Debug", [](NotchViewModel& m) { m.navigation()->openDebug(); }, {"debug window"}},
        NavigationCase{"PresentPanelInTheNotch", [](NotchViewModel& m) { m.navigation()->presentPanel(); }, {"activate"}},
        NavigationCase{"OnboardingCompleteProbes",
                     [](NotchViewModel& m) {
                         // The settings are marked complete before the navigation is told, and the
                         // row expects one quiet check.
                         m.settingsStore().markOnboardingComplete();
                         m.navigation()->onboardingCompleted();
                     },
                     {"quiet check"}},
        NavigationCase{"UpdateWindow", [](NotchViewModel& m) { m.navigation()->openUpdateWindow(); },
                     {"capture update_initiated", "notch level -1", "close windows", "regular policy", "activate",
                      "user check"}},
        NavigationCase{"LoginItemOff", [](NotchViewModel& m) { m.navigation()->setLoginItem(false); }, {"unregister login item"}},
        NavigationCase{"UnchangedOverrideBuildsNothing",
                     [](NotchViewModel& m) { m.navigation()->desktopPresentationOverrideChanged(); },
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The model holds its navigation weakly: once the delegate is gone its steps reach nothing.
TEST_F(AppDelegateTest, AModelThatOutlivesTheDelegateNavigatesNowhere)
{
    launch();
    const auto kept = delegate->viewModel();
    delegate.reset();
    EXPECT_EQ(kept->navigation(), nullptr);
    journal.clear();
    // Sent through the model itself: with no navigation, neither event opens a window or activates
    // the app.
    kept->send(NotchViewModel::OpenAbout{});
    kept->send(NotchViewModel::PresentExpanded{});
    executor.runUntilIdle();
    EXPECT_FALSE(contains(journal, "about window"));
    EXPECT_FALSE(contains(journal, "activate"));
}

class AppDelegateAnnounceTest : public AppDelegateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AppDelegateAnnounceTest, AnnouncementsReachTheModelOnlyInTheNotchPresentation)
{
    const bool tray = GetParam();
    storeOnboardedUserInParis();
    presentations.trayAvailable = tray;
    launch();
    ASSERT_EQ(delegate->currentPresentationMode(), tray ? Mode::menuBar : Mode::notch);
    ASSERT_TRUE(model().schedule.get());
    // Dhuhr is the third row of the schedule; advancing the executor by the gap reaches its time
    // exactly.
    double dhuhr = model().schedule.get()->prayers[2].time;
    executor.advance(dhuhr - executor.now());
    // In the notch presentation the announcement moves the model out of idle; with a tray, the
    // model stays idle.
    EXPECT_EQ(model().state.get() == NotchState::idle, tray);
}

INSTANTIATE_TEST_SUITE_P(Presentations, AppDelegateAnnounceTest, ::testing::Bool());

TEST_F(AppDelegateTest, TheAccountStatusTurnsTheClockOnAndOff)
{
    launch();
    EXPECT_FALSE(delegate->clock()->isAvailable.get());
    account->staff = true;
    // The delegate reads staff from the account each time the status changes, so the clock follows
    // both a switch on and a switch off.
    account->onStatusChanged();
    EXPECT_TRUE(delegate->clock()->isAvailable.get());
    account->staff = false;
    account->onStatusChanged();
    EXPECT_FALSE(delegate->clock()->isAvailable.get());
}

TEST_F(AppDelegateTest, RemotePreferencesRecomputeTheSchedules)
{
    storeOnboardedUserInParis();
    launch();
    double dhuhr = model().schedule.get()->prayers[2].time;
    // The account model has written the server's adjustments into the settings.
    settings().setPrayerAdjustments({.dhuhr = 10});
    account->onRemotePreferencesApplied();
    executor.runUntilIdle();
    EXPECT_EQ(model().schedule.get()->prayers[2].time, dhuhr + 600);
}

TEST_F(AppDelegateTest, PresentPanelOpensThePopoverOnlyWhenItIsHidden)
{
    presentations.trayAvailable = true;
    launch();
    ASSERT_EQ(delegate->currentPresentationMode(), AppDelegate::PrayerPresentationMode::menuBar);
    model().navigation()->presentPanel();
    EXPECT_THAT(journal, ElementsAre("activate", "show popover"));
    journal.clear();
    // With the popover already shown, presentPanel only activates the app.
    presentations.popoverShown = true;
    model().navigation()->presentPanel();
    EXPECT_THAT(journal, ElementsAre("activate"));
}

TEST_F(AppDelegateTest, WakeAndActivationProbeAndRestartTheRealtimeChannel)
{
    launch();
    // Marked onboarded so the wake is allowed to probe.
    settings().markOnboardingComplete();
    systemEvents.wake();
    executor.runUntilIdle();
    EXPECT_TRUE(contains(journal, "quiet check"));
    EXPECT_TRUE(contains(journal, "restart realtime"));
    journal.clear();
    // Clears the probe time the wake recorded before the activation is sent; activation then
    // probes but, unlike wake, does not restart the realtime channel.
    settings().setLastUpdateProbeAt(std::nullopt);
    systemEvents.activate();
    executor.runUntilIdle();
    EXPECT_TRUE(contains(journal, "quiet check"));
    EXPECT_FALSE(contains(journal, "restart realtime"));
}

// The wall clock set a day ahead while the application runs: the day's rows are the new day's, and
// a move is no wake (no probe, no new realtime channel).
TEST_F(AppDelegateTest, AMovedClockBringsTheNewDaysSchedule)
{
    storeOnboardedUserInParis();
    launch();
    const double dhuhr = model().schedule.get()->prayers[2].time;
    const auto changes = delegate->clock()->changeID.get();
    // setWallTime moves only the clock, and clockMoved is the event that tells the delegate;
    // 86,400 seconds is one day.
    executor.setWallTime(executor.now() + 86'400);
    systemEvents.clockMoved();
    executor.runUntilIdle();
    // One clock change per move.
    EXPECT_EQ(delegate->clock()->changeID.get(), changes + 1);
    // The 60-second tolerance allows for dhuhr shifting slightly from one day to the next.
    EXPECT_NEAR(model().schedule.get()->prayers[2].time, dhuhr + 86'400, 60);
    EXPECT_FALSE(contains(journal, "quiet check"));
    EXPECT_FALSE(contains(journal, "restart realtime"));
}

TEST_F(AppDelegateTest, AnOnboardedLaunchProbesOnce)
{
    storeOnboardedUserInParis();
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    // Counted without draining: the probe happens synchronously during launch, and only once.
    EXPECT_EQ(std::ranges::count(journal, "quiet check"), 1);
}

TEST_F(AppDelegateTest, TheEndOfAnUpdateSessionRaisesThePanelAgain)
{
    launch();
    model().navigation()->openUpdateWindow();
    journal.clear();
    updaterDelegate->willFinishUpdateSession();
    // The panel went to level -1 when the update window opened; the end of the session raises it
    // to 25.
    EXPECT_TRUE(contains(journal, "notch level 25"));
}

struct TerminationCase {
    const char* name;
    bool tray;
    std::vector<std::string> journal;
};

class AppDelegateTerminationTest : public AppDelegateTest, public ::testing::WithParamInterface<TerminationCase> {};

TEST_P(AppDelegateTerminationTest, TerminationStopsTheWorkThenTearsThePresentationDown)
{
    presentations.trayAvailable = GetParam().tray;
    launch();
    delegate->applicationWillTerminate();
    EXPECT_THAT(journal, ElementsAreArray(GetParam().journal));
    // The schedulers are gone, the model is not stopped, and nothing comes back.
    EXPECT_EQ(delegate->announceScheduler(), nullptr);
    EXPECT_NE(delegate->viewModel(), nullptr);
    journal.clear();
    systemEvents.wake();
    // screens.changed is called only if a callback is still set.
    screens.changed ? screens.changed() : void();
    executor.runUntilIdle();
    EXPECT_FALSE(contains(journal, "quiet check"));
    EXPECT_FALSE(contains(journal, "make notch"));
    // A second terminate must not stop the account again.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(contains(journal, "account stop"));
}

// Both rows stop the account and screen observation first; only the teardown step differs.
INSTANTIATE_TEST_SUITE_P(Presentations, AppDelegateTerminationTest,
                         ::testing::Values(TerminationCase{"Notch", false,
                                                           {"account stop", "stop observing screens", "tear down notch"}},
                                           TerminationCase{"MenuBar", true,
                                                           {"account stop", "stop observing screens",
                                                            "tear down menu bar"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor::apptest
