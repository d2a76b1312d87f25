/*
 * Provides a gtest fixture that builds one AppDelegate over recording fakes, all driven by a
 * single ManualExecutor that also serves as the wall clock. Most fakes append to one shared
 * Journal, so a test can read the order of the delegate's side effects as a list of strings.
 * makeDelegate assembles the platform and component bundles from the fixture's fields at call
 * time, so a test sets those fields (screens, environment, defaults, runningVersion, withAccount)
 * before calling it. launch builds, launches, drains the executor and empties the journal. The log
 * sink is installed in the constructor and removed only after the delegate is destroyed.
 */
#pragma once

#include "AppDelegate.h"
#include "AppFakes.h"
#include "async/ManualExecutor.h"
#include "core/AppLog.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/CountingHaptics.h"
#include "support/ScriptedGeocoder.h"
#include "support/ScriptedLocationManager.h"
#include "support/ScriptedPasswordStore.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace zelmor::apptest {

// Writes each event's name into the journal.
class JournalAnalytics final : public AnalyticsCapturing {
public:
    explicit JournalAnalytics(Journal& journal) : journal_(journal) {}
    void captureAnalytics(const AnalyticsEvent& event) override
    {
        // Each entry is "capture " followed by the event's analytics name, for example "capture
        // onboarding_started", which is the form the launch expectations match.
        journal_.push_back("capture " + std::string(analyticsName(event)));
    }

private:
    // Held by reference; the fixture declares its journal before its JournalAnalytics member, so
    // the journal outlives it.
    Journal& journal_;
};

// One delegate over recording fakes on the manual executor. Wednesday 12 March 2025, 10:00 UTC.
class AppDelegateTest : public ::testing::Test {
protected:
    // Installed before any delegate exists, so lines logged while the delegate is built and
    // launched are captured.
    AppDelegateTest() { AppLog::setSink(log); }
    ~AppDelegateTest() override
    {
        // The delegate goes first, while the sink is still installed, so whatever it logs on
        // teardown is still captured.
        delegate.reset();
        AppLog::setSink(nullptr);
    }

    // Builds the delegate; `testBuild` marks the build's information table.
    void makeDelegate(bool testBuild = false)
    {
        AppInfoDictionary info{{"CFBundleIdentifier", std::string("com.zelmor.prayer")}};
        // Setting runningVersion to nullopt leaves CFBundleVersion out of the table; the
        // pending-version cases use this.
        if (runningVersion)
            info["CFBundleVersion"] = *runningVersion;
        if (testBuild)
            info["ZelmorTestBuild"] = true;
        auto manager = std::make_unique<ScriptedLocationManager>();
        // The delegate takes ownership of the manager, so only a raw pointer is kept for scripting
        // it, and that pointer is valid only while the delegate lives.
        locationManager = manager.get();
        // The manual executor is both task queue and wall clock, so neither queued work nor time
        // moves until a test drains or advances it.
        AppPlatform platform{
            .executor = executor,
            .wallClock = executor,
            .info = std::move(info),
            .environment = [this](std::string_view name) {
                // The map is searched on each call, not copied, so entries a test writes after
                // makeDelegate are still seen; a missing name yields nullopt.
                const auto found = environment.find(std::string(name));
                return found == environment.end() ? std::nullopt : std::optional(found->second);
            },
            .appHost = appHost,
            .updateWindows = updateWindows,
            .screens = screens,
            .systemEvents = systemEvents,
            .defaults = defaults,
            .locationManager = std::move(manager),
            .geocoder = std::make_shared<ScriptedGeocoder>(),
            .citySearch = std::make_shared<NominatimClient>(http, executor),
            .loginItems = loginItems,
            .notificationCenter = notificationCenter,
            .passwords = passwords,
            .random = std::make_shared<test::ScriptedRandom>(),
            .readNames = [] { return SystemNames{"Desk", "desk", "Ada", "ada", "Linux", "Linux"}; },
            .http = http,
            .analytics = analytics,
            .haptics = haptics,
            .configureAnalytics = [this] { journal.push_back("configure analytics"); },
            .startCrashReporting = [this] { journal.push_back("crash reporting"); },
        };
        // Both factories write to the journal when they are called, which is how the launch order
        // shows when the account and the updater are made.
        AppComponents components{
            .makeAccountModel =
                [this](std::shared_ptr<DesktopLinkClientProviding>, SettingsStore&) -> std::shared_ptr<AppAccountModel> {
                journal.push_back("make account");
                // With withAccount false the factory still records "make account" but returns
                // null, so the delegate runs with no account model.
                if (!withAccount)
                    return nullptr;
                account = std::make_shared<FakeAccountModel>(journal);
                return account;
            },
            .makeUpdater =
                [this](UpdaterDelegate& delegate, SettingsStore&) {
                    journal.push_back("make updater");
                    // Keeps the delegate the updater reports to, so a test can call its
                    // update-session callbacks directly.
                    updaterDelegate = &delegate;
                    return std::make_shared<FakeUpdater>(journal);
                },
        };
        delegate = AppDelegate::create(std::move(platform), presentations, std::move(components));
    }

    // Launched and settled, the journal emptied.
    void launch(bool testBuild = false)
    {
        // Draining before clearing finishes the queued launch work (such as the account start), so
        // afterwards the journal holds only what the test's own steps cause.
        makeDelegate(testBuild);
        delegate->applicationDidFinishLaunching();
        executor.runUntilIdle();
        journal.clear();
    }

    // An onboarded user with a chosen city, so the schedules come without a location fix.
    void storeOnboardedUserInParis()
    {
        // Writes through a separate SettingsStore over the same defaults, so it has effect only if
        // called before makeDelegate.
        SettingsStore stored(defaults);
        stored.markOnboardingComplete();
        stored.setManualLocation(48.8566, 2.3522, "Paris");
    }

    // Both dereference the delegate, so they are usable only between makeDelegate and the
    // delegate's reset.
    NotchViewModel& model() { return *delegate->viewModel(); }
    SettingsStore& settings() { return *delegate->settings(); }

    void send(const NotchViewModel::Event& event)
    {
        model().send(event);
        // An event may queue work; draining here makes its effects visible to the next assertion.
        executor.runUntilIdle();
    }

    // A screen with zero top inset and no side rectangles.
    static ScreenDescription plainScreen() { return {"HDMI-1", {0, 0, 1920, 1080}, 0, std::nullopt, std::nullopt}; }
    static ScreenDescription notchedScreen()
    {
        // A 32-high top inset with two top rectangles spanning 0–650 and 862–1512, leaving a
        // 212-wide gap between them; the presentation tests use this as the screen with a notch.
        return {"eDP-1", {0, 0, 1512, 982}, 32, Rect{0, 0, 650, 32}, Rect{862, 0, 650, 32}};
    }

    Journal journal;
    // A fixed starting second, so the computed prayer times are the same on every run.
    ManualExecutor executor{1'741'773'600.0};
    InMemoryUserDefaults defaults;
    SystemEvents systemEvents;
    JournalAppHost appHost{journal};
    NoUpdaterWindows updateWindows;
    FakeScreenSource screens{journal};
    FakeLoginItems loginItems{journal};
    FakeNotificationCenter notificationCenter{journal};
    // Records each requested URL in urls; the link-server cases read it to see whether any request
    // was made.
    std::shared_ptr<FailingHttpTransport> http = std::make_shared<FailingHttpTransport>();
    std::shared_ptr<test::ScriptedPasswordStore> passwords = std::make_shared<test::ScriptedPasswordStore>();
    // The process environment the delegate reads; empty: the build's placeholder hosts.
    std::map<std::string, std::string> environment;
    JournalAnalytics analytics{journal};
    CountingHaptics haptics;
    FakePresentationFactory presentations{journal};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    // The version the running build reports; the pending-update cases compare a stored version
    // against it.
    std::optional<std::string> runningVersion = "12";
    // When false, the account factory returns null and every account step is skipped.
    bool withAccount = true;

    // Set by makeDelegate; points into the delegate-owned location manager.
    ScriptedLocationManager* locationManager = nullptr;
    // Set only when withAccount is true, so tests that use it must leave withAccount on.
    std::shared_ptr<FakeAccountModel> account;
    // Set when the updater factory runs during makeDelegate.
    UpdaterDelegate* updaterDelegate = nullptr;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace zelmor::apptest
