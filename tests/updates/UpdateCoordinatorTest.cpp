/*
 * Tests the update coordinator wired much as the application wires it, with a real feed updater
 * reading a loopback HTTP feed, a recording user driver, a real notch view model and a manual
 * executor whose clock the tests move by hand. The fixture's constructor hooks the coordinator's
 * show and finish callbacks to `panelLevel` and `finishedSessions`, so each test can see when a
 * session began and ended. Work runs only when a test calls `executor.runUntilIdle()` or advances
 * the clock. Parameter tables cover user-initiated sessions, the four-hour probe, daily scheduled
 * checks and which aborts are reported. Other tests cover how visible update windows are kept in
 * front while a session is up.
 */
#include "async/Listeners.h"
#include "async/ManualExecutor.h"
#include "core/AppClock.h"
#include "core/AppLog.h"
#include "notch/NotchViewModel.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "platform/updates/FeedUpdater.h"
#include "platform/updates/UpdaterError.h"
#include "settings/SettingsStore.h"
#include "support/BlockingHttpTransport.h"
#include "support/CapturingLogSink.h"
#include "support/CountingHaptics.h"
#include "support/FixedPrayerTimes.h"
#include "support/LoopbackHttpServer.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"
#include "support/RecordingNotificationScheduler.h"
#include "support/RecordingUpdateUserDriver.h"
#include "updates/BuildVersion.h"
#include "updates/UpdateCoordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using testing::BlockingHttpTransport;
using testing::LoopbackHttpServer;
using testing::RecordingUpdateUserDriver;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Choice = UpdateUserDriver::UpdateChoice;

// Version 28 is newer than the "27" given to both the coordinator and the updater, so this feed
// counts as an update; the display version shows up in the driver's "update found 28 (1.5)" event.
constexpr const char* newerFeed =
    R"({"version": "28", "displayVersion": "1.5", "downloadUrl": "https://example.org/get"})";
// The panel level that the finish hook restores; it only has to differ from the -1 that the show
// hook sets.
constexpr int normalPanelLevel = 25;

// Each event as its name and its properties in key order: "update_found current_version=27 found_version=28".
std::vector<std::string> described(const std::vector<AnalyticsEvent>& events)
{
    std::vector<std::string> lines;
    for (const auto& event : events) {
        std::string line(analyticsName(event));
        for (const auto& [key, value] : analyticsProperties(event)) {
            line += " " + key + "=";
            // Strings are appended as they are, integers in decimal, and any other value is read
            // as a bool.
            if (const auto* text = std::get_if<std::string>(&value))
                line += *text;
            else if (const auto* number = std::get_if<std::int64_t>(&value))
                line += std::to_string(*number);
            else
                line += std::get<bool>(value) ? "true" : "false";
        }
        lines.push_back(line);
    }
    return lines;
}

// The application's windows as a list: raising one moves it to the top (the end of `stack`), and
// each change the test announces reaches every observer at once.
class StackedWindows final : public UpdaterWindows {
public:
    // One window of the fake stack: `onTop` records keepOnTop(), `updateUI` marks the window as
    // part of the update UI, and `raises` counts raise() calls.
    struct Entry {
        std::string name;
        bool visible = true;
        bool onTop = false;
        bool updateUI = false;
        int raises = 0;
    };

    // Each call builds new handles that hold only a name, so a handle always reads and writes the
    // entry's current position in `stack`; the const_cast lets handles mutate through keepOnTop
    // and raise.
    std::vector<std::unique_ptr<Window>> windows() const override
    {
        std::vector<std::unique_ptr<Window>> handles;
        for (const auto& entry : stack)
            handles.push_back(std::make_unique<Handle>(const_cast<StackedWindows&>(*this), entry.name));
        return handles;
    }
    Subscription observeWindowChanges(std::function<void()> changed) override
    {
        // The callback joins `observers`, so only an explicit `observers.call()` (as in
        // raiseOther) reaches it.
        return observers.add(std::move(changed));
    }

    // Another window comes to the top: the application's windows changed.
    void raiseOther(const std::string& name)
    {
        moveToTop(name);
        observers.call();
    }
    // The top of the stack is its last entry, so `stack` must not be empty.
    std::string topmost() const { return stack.back().name; }
    Entry& entry(const std::string& name)
    {
        // The name must be present in `stack`.
        return *std::ranges::find(stack, name, &Entry::name);
    }

    std::vector<Entry> stack;
    Listeners<> observers;

private:
    class Handle final : public Window {
    public:
        Handle(StackedWindows& windows, std::string name) : windows_(windows), name_(std::move(name)) {}
        bool isVisible() const override { return windows_.entry(name_).visible; }
        bool isKeptOnTop() const override { return windows_.entry(name_).onTop; }
        bool belongsToUpdateUI() const override { return windows_.entry(name_).updateUI; }
        void keepOnTop() override { windows_.entry(name_).onTop = true; }
        // A raise moves the window to the top without calling `observers`, so a raise made in
        // answer to a window change announces no change of its own.
        void raise() override
        {
            ++windows_.entry(name_).raises;
            windows_.moveToTop(name_);
        }

    private:
        StackedWindows& windows_;
        std::string name_;
    };

    void moveToTop(const std::string& name)
    {
        // Copied before erasing, because erase_if would invalidate a reference; every entry with
        // this name is removed, and one copy goes back on top.
        auto moved = entry(name);
        std::erase_if(stack, [&](const Entry& e) { return e.name == name; });
        stack.push_back(moved);
    }
};

// The coordinator as the application wires it: the real feed updater over a loopback feed, a
// recording user driver, a real notch view model over fakes, and the manual executor's clock.
class UpdateCoordinatorTest : public ::testing::Test {
protected:
    UpdateCoordinatorTest()
    {
        // The log sink is set before anything can log, and onboarding is marked complete so that
        // checks are allowed unless a test resets it.
        AppLog::setSink(log);
        settings.markOnboardingComplete();
        coordinator.onUpdateUIWillShow = [this] { panelLevel = -1; };
        coordinator.onUpdateUIDidFinish = [this] {
            panelLevel = normalPanelLevel;
            ++finishedSessions;
        };
        // The hooks are set before the updater is attached, so the first session already reports
        // to them.
        coordinator.setUpdater(updater);
    }
    ~UpdateCoordinatorTest() override
    {
        // The updater and the model are released while the capturing sink is still installed, so
        // anything they log while shutting down still lands there.
        updater.reset();
        model.reset();
        AppLog::setSink(nullptr);
    }

    void serveFeed(int status, std::string body)
    {
        // Scripts the answer to GET /feed.json; the dot-removal test relies on a second call
        // changing what later requests get.
        server.script("GET", "/feed.json", {status, {}, std::move(body), "application/json", false});
    }
    // What the application does when the user asks for the update window.
    void beginUserInitiatedUpdate()
    {
        // The coordinator is prepared before the check starts, as the application does before
        // showing the update window; runUntilIdle then drives the request, the driver's reply and
        // the end of the session.
        coordinator.prepareForUpdateUI();
        updater->checkForUpdates();
        executor.runUntilIdle();
    }
    void expandPanel()
    {
        model->send(NotchViewModel::ToggleExpanded{});
        executor.runUntilIdle();
        // An ASSERT in a helper only returns from the helper, so the calling test goes on even if
        // the panel did not expand.
        ASSERT_EQ(model->state.get(), NotchState::expanded);
    }
    std::optional<std::string> pendingVersion() const
    {
        return defaults.stringValue(SettingsKey::pendingUpdateVersion);
    }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    AppClock clock{executor, executor, true};
    PendingLocationProvider location;
    FixedPrayerTimes prayers;
    RecordingNotificationScheduler notifications;
    RecordingAnalytics modelAnalytics;
    RecordingAnalytics analytics;  // the coordinator's
    CountingHaptics haptics;
    RecordingAppHost host;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    // The model gets its own analytics recorder, so `analytics` holds only the coordinator's
    // events.
    std::shared_ptr<NotchViewModel> model = NotchViewModel::create(
        {location, prayers, settings, notifications, nullptr, clock, modelAnalytics, haptics, host, executor});
    LoopbackHttpServer server;
    std::shared_ptr<RecordingUpdateUserDriver> driver = std::make_shared<RecordingUpdateUserDriver>();
    StackedWindows windows;
    // "27" is the running build that feeds are compared against.
    UpdateCoordinator coordinator{{settings, analytics, host, executor, windows}, model, "27"};
    // Declared after the server, the driver and the coordinator, because its constructor reads the
    // server's URL and takes the coordinator as its delegate.
    std::shared_ptr<FeedUpdater> updater =
        std::make_shared<FeedUpdater>(std::make_shared<BlockingHttpTransport>(), executor,
                                      server.baseUrl() + "/feed.json", "27", coordinator, driver);
    // Set by the hooks: -1 while update UI is up, `normalPanelLevel` after a session.
    int panelLevel = normalPanelLevel;
    int finishedSessions = 0;
};

// ---- every user-initiated check ends its session once --------------------------------------------

struct SessionCase {
    // Used by PrintTo and as the generated test name.
    std::string name;
    bool onboarded;
    int status;
    std::string feed;
    Choice choice;
    // The coordinator's analytics event names, expected in this order.
    std::vector<std::string> analytics;
    // The recording driver's events, expected in this order.
    std::vector<std::string> windows;
};

// Lets gtest print a case by its name instead of dumping its fields.
void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.name;
}

class UserInitiatedSessionTest : public UpdateCoordinatorTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(UserInitiatedSessionTest, EndsOnceWithThePanelBackAndTheApplicationAnAccessoryAgain)
{
    const auto& c = GetParam();
    // Resetting onboarding makes the coordinator refuse the check, so that case expects no
    // analytics and no driver events, while the session must still end once.
    if (!c.onboarded)
        settings.resetOnboarding();
    serveFeed(c.status, c.feed);
    driver->choice = c.choice;
    // The panel is expanded first, so that the collapse asserted below shows the session folded it
    // away.
    expandPanel();

    beginUserInitiatedUpdate();

    EXPECT_EQ(finishedSessions, 1);
    EXPECT_EQ(panelLevel, normalPanelLevel);
    EXPECT_EQ(host.policy, ActivationPolicy::accessory);
    EXPECT_TRUE(isCollapsed(model->state.get()));
    // Even after an update was found, the pending version and the dot are gone once the user's
    // session ends.
    EXPECT_FALSE(pendingVersion());
    EXPECT_FALSE(model->updateAvailable.get());
    EXPECT_THAT(analytics.names(), ElementsAreArray(c.analytics));
    EXPECT_THAT(driver->events, ElementsAreArray(c.windows));
}

// The events of any check that starts and then fails.
const std::vector<std::string> failed = {"update_check_started", "update_check_failed"};

// Each case's name becomes its test name; in "ScriptUrl" the download choice is never used,
// because the feed is rejected before anything is shown.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UserInitiatedSessionTest,
    ::testing::Values(
        SessionCase{"RefusedBeforeOnboarding", false, 200, newerFeed, Choice::later, {}, {}},
        SessionCase{"ServerError", true, 500, "", Choice::later, failed,
                    {"error: The update feed answered with HTTP status 500."}},
        SessionCase{"NotJson", true, 200, "{", Choice::later, failed,
                    {"error: The update feed is not usable: it is not JSON."}},
        SessionCase{"ScriptUrl", true, 200, R"json({"version": "28", "downloadUrl": "javascript:alert(1)"})json",
                    Choice::download, failed,
                    {"error: The update feed is not usable: \"downloadUrl\" is not an http or https URL."}},
        SessionCase{"UpToDate", true, 200, R"({"version": "27", "downloadUrl": "https://example.org/get"})",
                    Choice::later, {"update_check_started", "update_not_found"}, {"up to date"}},
        SessionCase{"FoundThenDownload", true, 200, newerFeed, Choice::download,
                    {"update_check_started", "update_found", "update_badge_shown", "update_install_started"},
                    {"update found 28 (1.5)", "open https://example.org/get"}},
        SessionCase{"FoundThenLaterOrClosed", true, 200, newerFeed, Choice::later,
                    {"update_check_started", "update_found", "update_badge_shown"}, {"update found 28 (1.5)"}}),
    [](const auto& info) { return info.param.name; });

// `holdWindows` keeps the update window open, so the state during a session can be checked before
// closeWindow() ends it.
TEST_F(UpdateCoordinatorTest, WhileTheUpdateWindowIsUpTheDotShowsAndThePanelStaysBack)
{
    serveFeed(200, newerFeed);
    // Without this the driver would answer at once and the session would end inside
    // beginUserInitiatedUpdate().
    driver->holdWindows = true;
    beginUserInitiatedUpdate();

    ASSERT_TRUE(driver->windowOpen());
    EXPECT_EQ(pendingVersion(), "28");
    EXPECT_TRUE(model->updateAvailable.get());
    EXPECT_EQ(panelLevel, -1);
    EXPECT_EQ(host.policy, ActivationPolicy::regular);
    EXPECT_GE(host.activations, 1);
    EXPECT_EQ(finishedSessions, 0);

    driver->closeWindow();
    executor.runUntilIdle();
    EXPECT_EQ(finishedSessions, 1);
    EXPECT_FALSE(pendingVersion());
    EXPECT_FALSE(model->updateAvailable.get());
}

// The events' properties, in key order, for a check whose found update the user chose to download.
TEST_F(UpdateCoordinatorTest, FoundEventsCarryTheVersionsInOrder)
{
    serveFeed(200, newerFeed);
    driver->choice = Choice::download;
    beginUserInitiatedUpdate();

    EXPECT_THAT(described(analytics.events),
                ElementsAre("update_check_started trigger=manual", "update_found current_version=27 found_version=28",
                            "update_badge_shown found_version=28", "update_install_started version=28"));
}

// ---- the probe -----------------------------------------------------------------------------------

struct ProbeCase {
    std::string name;
    bool onboarded;
    // Relative to the executor's time when the test starts; nullopt leaves no stamp stored.
    std::optional<double> storedStamp;  // seconds from the start
    std::vector<double> probes;         // seconds from the start, in order
    // How many feed requests the server should have seen after all probes.
    int requests;
    std::optional<double> stampAfter;   // seconds from the start
};

void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeTest : public UpdateCoordinatorTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, ChecksAtMostEveryFourHoursOnceOnboarded)
{
    const auto& c = GetParam();
    // A failing feed still moves the stamp, so stamping does not depend on the check's result.
    serveFeed(500, "");  // the outcome does not matter to the stamp
    if (!c.onboarded)
        settings.resetOnboarding();
    const double start = executor.now();
    if (c.storedStamp)
        settings.setLastUpdateProbeAt(start + *c.storedStamp);
    for (const double at : c.probes) {
        // Advances by the difference to reach each absolute offset; for the first probe at 0 the
        // step is zero.
        executor.advance(start + at - executor.now());
        coordinator.probeForUpdate();
        executor.runUntilIdle();
    }

    EXPECT_EQ(int(server.requests().size()), c.requests);
    const auto stamp = settings.lastUpdateProbeAt();
    ASSERT_EQ(stamp.has_value(), c.stampAfter.has_value());
    if (stamp)
        EXPECT_DOUBLE_EQ(*stamp, start + *c.stampAfter);
    // A probe never counts as a user session, whatever the feed answers.
    EXPECT_EQ(finishedSessions, 0);  // a probe shows no window
}

// The throttle counts 14400 seconds from the stamp, inclusively: with a stamp at 300, a probe at
// 14699 is 14399 seconds later and is skipped, while one at 14700 is exactly 14400 later and
// checks, restamping at 14700; a stamp in the future also blocks the probe at 0.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ProbeTest,
    ::testing::Values(ProbeCase{"BeforeOnboardingNothingAndNoStamp", false, std::nullopt, {0}, 0, std::nullopt},
                      ProbeCase{"FirstProbeChecks", true, std::nullopt, {0}, 1, 0},
                      ProbeCase{"TwoProbesTenMinutesApart", true, std::nullopt, {0, 600}, 1, 0},
                      ProbeCase{"AfterFourHoursAgain", true, std::nullopt, {0, 14400}, 2, 14400},
                      ProbeCase{"StampFiveMinutesInTheFuture", true, 300, {0, 14699}, 0, 300},
                      ProbeCase{"FourHoursPastAFutureStamp", true, 300, {0, 14700}, 1, 14700}),
    [](const auto& info) { return info.param.name; });

// While a user session's window is open, a probe sends no request and writes no stamp; the window
// is closed at the end so the session finishes before teardown.
TEST_F(UpdateCoordinatorTest, AProbeWhileTheUpdateWindowIsOpenDoesNothing)
{
    serveFeed(200, newerFeed);
    driver->holdWindows = true;
    beginUserInitiatedUpdate();
    ASSERT_TRUE(driver->windowOpen());

    coordinator.probeForUpdate();
    executor.runUntilIdle();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(settings.lastUpdateProbeAt());
    driver->closeWindow();
    executor.runUntilIdle();
}

// A probe that finds an update stores the pending version and shows the dot, but the driver is
// never called, so no window opens.
TEST_F(UpdateCoordinatorTest, AProbeThatFindsAnUpdateShowsTheDotWithoutAWindow)
{
    serveFeed(200, newerFeed);
    coordinator.probeForUpdate();
    executor.runUntilIdle();

    EXPECT_EQ(pendingVersion(), "28");
    EXPECT_TRUE(model->updateAvailable.get());
    EXPECT_THAT(driver->events, IsEmpty());
    EXPECT_THAT(described(analytics.events),
                ElementsAre("update_check_started trigger=probe", "update_found current_version=27 found_version=28",
                            "update_badge_shown found_version=28"));
}

TEST_F(UpdateCoordinatorTest, NotFindingAnUpdateAfterOneWasFoundTakesTheDotAway)
{
    serveFeed(200, newerFeed);
    coordinator.probeForUpdate();
    executor.runUntilIdle();
    ASSERT_TRUE(model->updateAvailable.get());

    serveFeed(200, R"({"version": "27", "downloadUrl": "https://example.org/get"})");
    // Moving exactly one probe interval lets the second probe pass the throttle.
    executor.advance(UpdateCoordinator::probeInterval);
    coordinator.probeForUpdate();
    executor.runUntilIdle();
    EXPECT_FALSE(pendingVersion());
    EXPECT_FALSE(model->updateAvailable.get());
    EXPECT_EQ(analytics.names().back(), "update_not_found");
}

// With no build number the current version reads "0", and an integer CFBundleVersion reads "0" as
// well; only a string value is used as the version.
TEST_F(UpdateCoordinatorTest, WithoutABuildNumberTheCurrentVersionIsZero)
{
    UpdateCoordinator bare{{settings, analytics, host, executor, windows}, model, currentBuildVersion({})};
    bare.didFindValidUpdate({"28", "1.5", "https://example.org/get"});
    EXPECT_EQ(described(analytics.events).front(), "update_found current_version=0 found_version=28");
    EXPECT_EQ(currentBuildVersion({{"CFBundleVersion", std::int64_t{28}}}), "0");
    EXPECT_EQ(currentBuildVersion({{"CFBundleVersion", std::string("28")}}), "28");
}

// A refused scheduled check hands back an UpdateGateError, which the abort handler then ignores;
// once onboarding is complete the same question is answered yes and records the check's start.
TEST_F(UpdateCoordinatorTest, AScheduledCheckBeforeOnboardingIsRefusedWithoutEvents)
{
    settings.resetOnboarding();
    std::exception_ptr refusal;
    EXPECT_FALSE(coordinator.mayPerformUpdateCheck(UpdateCheckKind::scheduled, refusal));
    ASSERT_TRUE(refusal);
    EXPECT_THROW(std::rethrow_exception(refusal), UpdateGateError);
    coordinator.didAbortWithError(refusal);
    EXPECT_THAT(analytics.names(), IsEmpty());

    settings.markOnboardingComplete();
    EXPECT_TRUE(coordinator.mayPerformUpdateCheck(UpdateCheckKind::scheduled, refusal));
    EXPECT_THAT(described(analytics.events), ElementsAre("update_check_started trigger=scheduled"));
}

// ---- the update windows are kept in front ------------------------------------------------------

TEST_F(UpdateCoordinatorTest, WhileTheSessionIsUpEveryWindowChangeLiftsTheVisibleUpdateWindowsAgain)
{
    // The fields in order are name, visible, kept on top and part of update UI: only "update" and
    // "error" are visible update windows, "hidden update" is not visible, and "about" is not part
    // of the update UI.
    windows.stack = {{"update", true, false, true},
                     {"hidden update", false, false, true},
                     {"about", true, false, false},
                     {"error", true, true, true}};
    coordinator.prepareForUpdateUI();
    // Installing twice must leave "update" with a single raise and only one live subscription.
    coordinator.prepareForUpdateUI();  // a second window of the same session

    EXPECT_TRUE(windows.entry("update").onTop);
    EXPECT_EQ(windows.entry("update").raises, 1) << "raised once when installed, not again";
    EXPECT_FALSE(windows.entry("hidden update").onTop);
    EXPECT_EQ(windows.entry("hidden update").raises, 0);
    EXPECT_FALSE(windows.entry("about").onTop);
    EXPECT_EQ(windows.entry("about").raises, 0);
    // "update" was raised, which moved it to the end, yet "error" is topmost, so "error" was
    // raised after it.
    EXPECT_EQ(windows.topmost(), "error");

    windows.raiseOther("about");
    // One announced change produced exactly one more raise, so a single enforcer was listening.
    EXPECT_EQ(windows.entry("update").raises, 2) << "one enforcer";
    EXPECT_EQ(windows.topmost(), "error");

    // Ending the session takes the enforcer away, so later window changes are left alone.
    coordinator.willFinishUpdateSession();
    EXPECT_FALSE(coordinator.hasUpdateWindowEnforcer());
    windows.raiseOther("about");
    EXPECT_EQ(windows.topmost(), "about") << "nothing is raised after the session";
    EXPECT_EQ(windows.entry("update").raises, 2);
}

// ---- scheduled checks ----------------------------------------------------------------------------

constexpr double hour = 3600;
// Same version as the running build, so each scheduled check finds nothing.
constexpr const char* upToDateFeed = R"({"version": "27", "downloadUrl": "https://example.org/get"})";

class ScheduledCheckTest : public UpdateCoordinatorTest {
protected:
    // The updater started as the application starts it, with its last check `stampHours` from now.
    void startScheduledChecks(std::optional<double> stampHours)
    {
        // `start` is the origin for the hour counts in checkHoursUntil; a stored stamp is
        // converted from hours to seconds.
        start = executor.now();
        if (stampHours)
            settings.setLastUpdateCheckAt(start + *stampHours * hour);
        // The scheduler reads and writes its last-check time through the settings store, where
        // probes and user checks also stamp it.
        updater->startScheduledChecks({executor, [this] { return settings.lastUpdateCheckAt(); },
                                       [this](double at) { settings.setLastUpdateCheckAt(at); }});
    }
    // The whole hours after the start at which the feed was asked from now on, watched hour by
    // hour until `hours`.
    std::vector<int> checkHoursUntil(int hours)
    {
        // Only requests made from now on are counted.
        const std::size_t before = server.requests().size();
        executor.runUntilIdle();
        // Requests made before any time passes are labelled with the current hour, normally 0.
        std::vector<int> checks(server.requests().size() - before,
                                int(std::lround((executor.now() - start) / hour)));
        // Steps one hour at a time until `hours` after the start; each new request is labelled
        // with the hour it appeared in. For a first check at start and daily checks, watching
        // until 50 gives {0, 24, 48}.
        while (executor.now() < start + hours * hour) {
            executor.advance(hour);
            executor.runUntilIdle();
            // Rounding absorbs floating-point drift from adding `hour` repeatedly.
            const int at = int(std::lround((executor.now() - start) / hour));
            checks.resize(server.requests().size() - before, at);
        }
        return checks;
    }

    double start = 0;
};

struct ScheduleCase {
    std::string name;
    bool onboarded;
    // Relative to start, in hours: -1 means checked an hour before the start, 5 means a stamp five
    // hours ahead.
    std::optional<double> stampHours;  // the stored last check, from the start
    std::vector<int> checkHours;
};

void PrintTo(const ScheduleCase& c, std::ostream* out)
{
    *out << c.name;
}

class ScheduleTableTest : public ScheduledCheckTest, public ::testing::WithParamInterface<ScheduleCase> {};

// Checks are watched for 50 hours; each check made after onboarding logs a start and a not-found
// event.
TEST_P(ScheduleTableTest, ChecksOnceADayCountedFromTheLastCheck)
{
    const auto& c = GetParam();
    if (!c.onboarded)
        settings.resetOnboarding();
    serveFeed(200, upToDateFeed);
    startScheduledChecks(c.stampHours);

    EXPECT_THAT(checkHoursUntil(50), ElementsAreArray(c.checkHours));
    std::vector<std::string> expected;  // none before onboarding: refused quietly
    // Two events per expected check, and none at all when not onboarded.
    for (std::size_t i = 0; c.onboarded && i < c.checkHours.size(); ++i)
        expected.insert(expected.end(), {"update_check_started trigger=scheduled", "update_not_found"});
    EXPECT_THAT(described(analytics.events), ElementsAreArray(expected));
    EXPECT_THAT(driver->events, IsEmpty()) << "nothing found shows nothing";
    EXPECT_EQ(finishedSessions, 0);
}

// A stamp an hour old makes the first check due at 23 and the next at 47; one 25 hours old is
// overdue, so it checks at 0; a stamp five hours ahead gives a first check at 24, not 29, so it
// counts from the start instead.
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduleTableTest,
    ::testing::Values(ScheduleCase{"BeforeOnboardingNone", false, std::nullopt, {}},
                      ScheduleCase{"NeverCheckedAtStartThenDaily", true, std::nullopt, {0, 24, 48}},
                      ScheduleCase{"CheckedAnHourAgo", true, -1, {23, 47}},
                      ScheduleCase{"OverdueAtStart", true, -25, {0, 24, 48}},
                      ScheduleCase{"StampAheadAfterTheClockWentBack", true, 5, {24, 48}}),
    [](const auto& info) { return info.param.name; });

// A probe at hour 10 stamps the last check, so the scheduled check that would fall at 23 moves to
// 34, 24 hours after the probe.
TEST_F(ScheduledCheckTest, EachCheckIsAScheduledOneAndCountsFromAnyOtherCheck)
{
    serveFeed(200, upToDateFeed);
    startScheduledChecks(-1);
    executor.advance(10 * hour);
    coordinator.probeForUpdate();  // a check of another kind moves the next scheduled one
    executor.runUntilIdle();

    // Within the 40 watched hours only the check at 34 happens.
    EXPECT_THAT(checkHoursUntil(40), ElementsAre(34));
    EXPECT_THAT(described(analytics.events),
                ElementsAre("update_check_started trigger=probe", "update_not_found",
                            "update_check_started trigger=scheduled", "update_not_found"));
}

// The scheduled check due at hour 23 is held back through hour 30 while the user's window is open,
// and runs as soon as that session ends.
TEST_F(ScheduledCheckTest, NoneWhileASessionIsUpAndTheDueOneFollowsItsEnd)
{
    serveFeed(200, newerFeed);
    driver->holdWindows = true;
    startScheduledChecks(-1);
    beginUserInitiatedUpdate();
    ASSERT_TRUE(driver->windowOpen());

    EXPECT_THAT(checkHoursUntil(30), IsEmpty()) << "only the user's check while its window is open";
    analytics.events.clear();
    driver->closeWindow();
    executor.runUntilIdle();
    // The user's request plus the held-back scheduled one.
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(described(analytics.events).at(0), "update_check_started trigger=scheduled");
    // Closes whatever window the scheduled check's finding opened, so that session ends before
    // teardown.
    driver->closeWindow();
    executor.runUntilIdle();
}

// A stamp 25 hours old makes the first scheduled check due at start; the update it finds opens one
// window, collapses the panel, lowers it and installs the enforcer until the window closes.
TEST_F(ScheduledCheckTest, AFoundUpdateShowsTheWindowOnceWithThePanelBackAndTheWindowsInFront)
{
    serveFeed(200, newerFeed);
    driver->holdWindows = true;
    expandPanel();
    startScheduledChecks(-25);
    executor.runUntilIdle();

    ASSERT_TRUE(driver->windowOpen());
    EXPECT_THAT(driver->events, ElementsAre("update found 28 (1.5)"));
    EXPECT_TRUE(isCollapsed(model->state.get()));
    EXPECT_EQ(panelLevel, -1);
    EXPECT_EQ(host.policy, ActivationPolicy::regular);
    EXPECT_TRUE(coordinator.hasUpdateWindowEnforcer());
    EXPECT_TRUE(model->updateAvailable.get());

    driver->closeWindow();
    executor.runUntilIdle();
    // Closing the window does not show it a second time.
    EXPECT_THAT(driver->events, ElementsAre("update found 28 (1.5)"));
    EXPECT_EQ(finishedSessions, 1);
    EXPECT_EQ(panelLevel, normalPanelLevel);
    EXPECT_EQ(host.policy, ActivationPolicy::accessory);
    EXPECT_FALSE(coordinator.hasUpdateWindowEnforcer());
}

// ---- which aborts are reported -------------------------------------------------------------------

struct AbortCase {
    std::string name;
    // The exception handed to didAbortWithError.
    std::exception_ptr error;
    // The text expected in the failure event's error property; nullopt means no event at all.
    std::optional<std::string> reported;
};

void PrintTo(const AbortCase& c, std::ostream* out)
{
    *out << c.name;
}

class AbortFilterTest : public UpdateCoordinatorTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortFilterTest, ReportsOnlyRealFailures)
{
    // Called directly, without any check, so only the filtering is tested.
    coordinator.didAbortWithError(GetParam().error);
    if (GetParam().reported)
        EXPECT_THAT(described(analytics.events), ElementsAre("update_check_failed error=" + *GetParam().reported));
    else
        EXPECT_THAT(analytics.events, IsEmpty());
}

// The gate error and the UpdaterError codes listed with nullopt are silent; any other code, and
// any exception that is not an UpdaterError, is reported with its message.
INSTANTIATE_TEST_SUITE_P(
    Table, AbortFilterTest,
    ::testing::Values(
        AbortCase{"Gate", std::make_exception_ptr(UpdateGateError(UpdateGateError::Code::onboardingIncomplete)),
                  std::nullopt},
        AbortCase{"NoUpdate", std::make_exception_ptr(UpdaterError(1001, "none")), std::nullopt},
        AbortCase{"Cancelled", std::make_exception_ptr(UpdaterError(4007, "cancelled")), std::nullopt},
        AbortCase{"Deferred", std::make_exception_ptr(UpdaterError(4008, "later")), std::nullopt},
        AbortCase{"FeedFailed", std::make_exception_ptr(UpdaterError(1002, "The feed is gone.")), "The feed is gone."},
        AbortCase{"PageNotOpened", std::make_exception_ptr(UpdaterError(4005, "No browser.")), "No browser."},
        AbortCase{"AnyOtherError", std::make_exception_ptr(std::runtime_error("disk full")), "disk full"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelmor
