/*
 * Tests the notch view model's reducer against the transition table for every state, sticky flag
 * and table event. It also covers settings events compared by their effective values, lifecycle
 * events by onboarding and account, and single behaviours such as onboarding, sign-out and
 * navigation. Each test builds the model through the fixture, sends events and runs the manual
 * executor until idle. It then reads the observed fields and the recording fakes: analytics,
 * account calls, navigation calls, haptics, prayer requests and notification reschedules.
 */
#include "NotchModelFixture.h"
#include "NotchTransitionTable.h"
#include "support/ObservedFieldWriter.h"

#include <gmock/gmock.h>

#include <tuple>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::ElementsAre;
using testing::IsEmpty;

using S = NotchState;
using Flavor = PrayerAnnouncementFlavor;

// ---------------------------------------------------------------------------------------------
// State x event, as the transition table has it, with idle or a sticky reminder as resting state.

struct Row {
    // The state reached before the event is applied.
    S from;
    // Whether the Asr sticky reminder is active when the event arrives.
    bool sticky;
    TableEvent event;
};

class TransitionTableTest : public NotchModelTest, public testing::WithParamInterface<Row> {
protected:
    // Starts at 15:24, six minutes before Asr, just outside the reminder window that opens at
    // 15:24:59.
    TransitionTableTest() : NotchModelTest(march7(15, 24)) {}

    // Reaches `from`; with `sticky`, the sticky reminder of Asr (15:30) becomes active on the way:
    // the clock moves into its window after the announcement began.
    void reach(S from, bool sticky)
    {
        // A cached position makes a place known, so completing onboarding can succeed from any
        // starting state.
        location.cached = berlinFix;
        makeRefreshedModel();
        // The announcement starts at 15:24, before the reminder window opens, so the state stays
        // announcing once the reminder becomes active.
        if (from == S::announcing)
            send(VM::PrayerAnnounceRequested{Kind::asr, Flavor::reminder(6)});
        if (sticky) {
            // Moving 90 s reaches 15:25:30, inside the window for Asr at 15:30.
            clock.advance(90);
            executor.runUntilIdle();
            ASSERT_TRUE(model->hasActiveStickyReminder());
        }
        // Expanded detail needs two events because detail is reached from expanded.
        switch (from) {
        case S::hover:
            send(VM::EnterHover{});
            break;
        case S::expanded:
            send(VM::ToggleExpanded{});
            break;
        case S::expandedDetail:
            send(VM::ToggleExpanded{});
            send(VM::ToggleDetail{});
            break;
        case S::onboarding:
            send(VM::ShowOnboarding{});
            break;
        default:
            break;
        }
        ASSERT_EQ(model->state.get(), from);
        // Haptics and analytics caused while reaching the state are cleared, so only the applied
        // event is measured.
        haptics.count = 0;
        analytics.events.clear();
    }

    // Unlike the random test, this sends and then runs every follow-up before the checks.
    void apply(TableEvent event)
    {
        switch (event) {
        case TableEvent::enterHover: return send(VM::EnterHover{});
        case TableEvent::exitHover: return send(VM::ExitHover{});
        case TableEvent::toggleExpanded: return send(VM::ToggleExpanded{});
        case TableEvent::collapse: return send(VM::Collapse{});
        case TableEvent::toggleDetail: return send(VM::ToggleDetail{});
        case TableEvent::presentExpanded: return send(VM::PresentExpanded{});
        case TableEvent::prayerAnnounceTimedOut: return send(VM::PrayerAnnounceTimedOut{});
        case TableEvent::markStickyPrayerPrayed: return send(VM::MarkStickyPrayerPrayed{});
        case TableEvent::showOnboarding: return send(VM::ShowOnboarding{});
        case TableEvent::completeOnboarding: return send(VM::CompleteOnboarding{});
        }
    }
};

// Expected analytics for one row. Expanding is logged only from a collapsed state, the detail view
// only from expanded, dismissal only with an active reminder, and completing onboarding every
// time.
std::vector<std::string> expectedAnalytics(const Row& row)
{
    const bool collapsed = isCollapsed(row.from);
    switch (row.event) {
    case TableEvent::toggleExpanded:
        return collapsed ? std::vector<std::string>{"prayer_panel_expanded"} : std::vector<std::string>{};
    case TableEvent::toggleDetail:
        return row.from == S::expanded ? std::vector<std::string>{"prayer_detail_viewed"} : std::vector<std::string>{};
    case TableEvent::markStickyPrayerPrayed:
        return row.sticky ? std::vector<std::string>{"sticky_reminder_dismissed"} : std::vector<std::string>{};
    case TableEvent::completeOnboarding:
        return {"onboarding_completed"};
    default:
        return {};
    }
}

// Events after which an announcement must have cleared its prayer and flavour.
bool endsAnnouncement(TableEvent event)
{
    return event == TableEvent::enterHover || event == TableEvent::toggleExpanded || event == TableEvent::collapse
        || event == TableEvent::presentExpanded || event == TableEvent::prayerAnnounceTimedOut;
}

TEST_P(TransitionTableTest, MovesTheStateAsTheTableSays)
{
    const Row& row = GetParam();
    reach(row.from, row.sticky);
    // Attached only after reaching the state, so only the applied event's navigation calls are
    // counted.
    attachNavigation();

    apply(row.event);

    const auto moved = tableMove(row.from, row.event, row.sticky);
    EXPECT_EQ(model->state.get(), moved.value_or(row.from)) << name(model->state.get());
    // One haptic only when a hover event actually moved the state.
    const bool hovered = (row.event == TableEvent::enterHover || row.event == TableEvent::exitHover) && moved;
    EXPECT_EQ(haptics.count, hovered ? 1 : 0);
    EXPECT_EQ(analytics.names(), expectedAnalytics(row));
    // The panel is presented exactly once, and only by PresentExpanded.
    EXPECT_EQ(navigation->count("present panel"), row.event == TableEvent::presentExpanded ? 1 : 0);
    if (row.from == S::announcing && endsAnnouncement(row.event)) {
        EXPECT_EQ(model->announcingPrayer.get(), std::nullopt);
        EXPECT_EQ(model->announcingFlavor.get(), std::nullopt);
    }
    // "I prayed" ends the reminder; nothing else in the table does.
    EXPECT_EQ(model->hasActiveStickyReminder(), row.sticky && row.event != TableEvent::markStickyPrayerPrayed);
}

// Seven states, each with and without a reminder, minus the two impossible pairs, give twelve
// starting points; each is crossed with every table event.
std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (S from : {S::idle, S::hover, S::announcing, S::stickyReminder, S::expanded, S::expandedDetail,
                   S::onboarding}) {
        for (bool sticky : {false, true}) {
            // Resting idle cannot hold a reminder; stickyReminder always does.
            if ((from == S::idle && sticky) || (from == S::stickyReminder && !sticky))
                continue;
            for (TableEvent event : allTableEvents)
                rows.push_back({from, sticky, event});
        }
    }
    return rows;
}

// Test names join the state, "Sticky" when the reminder is active, and the event.
INSTANTIATE_TEST_SUITE_P(Table, TransitionTableTest, testing::ValuesIn(allRows()), [](const auto& info) {
    return std::string(name(info.param.from)) + (info.param.sticky ? "Sticky" : "") + "_" + name(info.param.event);
});

// ---------------------------------------------------------------------------------------------
// Settings events with their effective values.

class SettingsEventTest : public NotchModelTest {
protected:
    // Starts refreshed, then clears the recorders so each test sees only its own events.
    void SetUp() override
    {
        makeRefreshedModel();
        notifications.reschedules.clear();
        analytics.events.clear();
        prayers.requests.clear();
    }

    // What one event did: settings writes (as the keys now stored), analytics, syncs and refreshes.
    struct Outcome {
        std::vector<std::string> analytics;
        std::vector<std::string> accountCalls;
        bool refreshed;
    };
    // Clears the recorders first, so the outcome covers this one event; a refresh counts as any
    // new prayer-time request.
    Outcome sendAndSee(const VM::Event& event)
    {
        analytics.events.clear();
        account.calls.clear();
        prayers.requests.clear();
        send(event);
        return {analytics.names(), account.calls, !prayers.requests.empty()};
    }
};

TEST_F(SettingsEventTest, CalculationMethodIsComparedWithTheRegionalDefault)
{
    using PrayerAstronomy::CalculationMethod;
    // Nothing stored; the regional default of Germany is the one sent.
    settings.setRegionalDefaultsCountryCode("DE");
    // Sending the regional default changes nothing: the key stays absent, and nothing is refreshed
    // or logged.
    const auto regional = SettingsStore::regionalDefaults("DE").method;
    auto outcome = sendAndSee(VM::SetCalculationMethod{regional});
    EXPECT_THAT(outcome.analytics, IsEmpty());
    EXPECT_FALSE(outcome.refreshed);
    EXPECT_FALSE(defaults.value(SettingsKey::calculationMethod));

    // Picks whichever of egyptian and karachi differs from the regional default.
    const auto other = regional == CalculationMethod::egyptian ? CalculationMethod::karachi : CalculationMethod::egyptian;
    outcome = sendAndSee(VM::SetCalculationMethod{other});
    EXPECT_THAT(outcome.analytics, ElementsAre("calculation_method_changed"));
    EXPECT_EQ(std::get<analytics::CalculationMethodChanged>(analytics.events[0]).method, other);
    EXPECT_THAT(outcome.accountCalls, ElementsAre("queuePreferenceSync"));
    EXPECT_TRUE(outcome.refreshed);
    EXPECT_EQ(settings.calculationMethod(), other);
    // The refresh uses the new method, so the store is written before the prayer times are
    // requested.
    EXPECT_EQ(prayers.requests.at(0).method, other);

    // Equal to what is stored now.
    outcome = sendAndSee(VM::SetCalculationMethod{other});
    EXPECT_THAT(outcome.analytics, IsEmpty());
    EXPECT_THAT(outcome.accountCalls, IsEmpty());
    EXPECT_FALSE(outcome.refreshed);
}

TEST_F(SettingsEventTest, MadhabSendsItsNumber)
{
    using PrayerAstronomy::Madhab;
    // A stored 2 reads as hanafi, so asking for hanafi changes nothing; shafi is stored and logged
    // as 1.
    defaults.setValue(SettingsKey::madhab, std::int64_t{2});
    EXPECT_FALSE(sendAndSee(VM::SetMadhab{Madhab::hanafi}).refreshed);

    const auto outcome = sendAndSee(VM::SetMadhab{Madhab::shafi});
    EXPECT_THAT(outcome.analytics, ElementsAre("madhab_changed"));
    EXPECT_EQ(analyticsProperties(analytics.events[0]).at("madhab"), AnalyticsValue{std::int64_t{1}});
    EXPECT_THAT(outcome.accountCalls, ElementsAre("queuePreferenceSync"));
    EXPECT_TRUE(outcome.refreshed);
    EXPECT_EQ(defaults.value(SettingsKey::madhab), UserDefaultsValue{std::int64_t{1}});
}

// Rule, shafaq and clock format: stored, synced and refreshed when different, without analytics;
// an unrecognised stored value reads as the default.
TEST_F(SettingsEventTest, SilentSettingsCompareEffectiveValues)
{
    using PrayerAstronomy::HighLatitudeRule;
    using PrayerAstronomy::Shafaq;
    // stored is written, or the key removed when it is empty, before sending; changes expects a
    // refresh and one sync.
    struct Case {
        const char* name;
        std::optional<UserDefaultsValue> stored;
        std::string_view key;
        VM::Event event;
        bool changes;
    };
    const Case cases[] = {
        {"rule automatic, nothing stored", std::nullopt, SettingsKey::highLatitudeRule, VM::SetHighLatitudeRule{},
         false},
        {"rule automatic, unrecognised", std::string("sometimes"), SettingsKey::highLatitudeRule,
         VM::SetHighLatitudeRule{}, false},
        {"rule set", std::nullopt, SettingsKey::highLatitudeRule,
         VM::SetHighLatitudeRule{HighLatitudeRule::seventhOfTheNight}, true},
        {"rule back to automatic", std::string("twilightAngle"), SettingsKey::highLatitudeRule,
         VM::SetHighLatitudeRule{}, true},
        {"shafaq general, nothing stored", std::nullopt, SettingsKey::shafaq, VM::SetShafaq{Shafaq::general}, false},
        {"shafaq general, unrecognised", std::string("red"), SettingsKey::shafaq, VM::SetShafaq{Shafaq::general},
         false},
        {"shafaq ahmer", std::nullopt, SettingsKey::shafaq, VM::SetShafaq{Shafaq::ahmer}, true},
        {"12-hour clock, nothing stored", std::nullopt, SettingsKey::use24HourClock, VM::SetUse24HourClock{false},
         false},
        {"24-hour clock", std::nullopt, SettingsKey::use24HourClock, VM::SetUse24HourClock{true}, true},
        {"24-hour clock already", true, SettingsKey::use24HourClock, VM::SetUse24HourClock{true}, false},
    };
    // The cases share one model, so each sets up its own stored value first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults.setValue(c.key, *c.stored);
        else
            defaults.removeValue(c.key);
        const auto outcome = sendAndSee(c.event);
        EXPECT_THAT(outcome.analytics, IsEmpty());
        EXPECT_EQ(outcome.refreshed, c.changes);
        EXPECT_EQ(outcome.accountCalls, c.changes ? std::vector<std::string>{"queuePreferenceSync"}
                                                  : std::vector<std::string>{});
        // When nothing changes, the raw stored value stays, even an unrecognised one.
        if (!c.changes)
            EXPECT_EQ(defaults.value(c.key), c.stored);
    }
    // The last rule case went back to automatic, which removes the key.
    EXPECT_FALSE(defaults.value(SettingsKey::highLatitudeRule));  // automatic removes the key
}

TEST_F(SettingsEventTest, LaunchAtLoginAndPresentationReachTheNavigationWithoutSync)
{
    attachNavigation();

    EXPECT_THAT(sendAndSee(VM::SetLaunchAtLogin{true}).accountCalls, IsEmpty());  // absent reads true
    EXPECT_THAT(navigation->calls, IsEmpty());
    const auto outcome = sendAndSee(VM::SetLaunchAtLogin{false});
    EXPECT_THAT(outcome.accountCalls, IsEmpty());
    EXPECT_THAT(outcome.analytics, IsEmpty());
    // Turning it off is stored and passed to the navigation, yet nothing is synced or logged.
    EXPECT_THAT(navigation->calls, ElementsAre("login item off"));
    EXPECT_FALSE(settings.launchAtLogin());

    EXPECT_THAT(sendAndSee(VM::SetDesktopPresentationOverride{DesktopPresentationOverride::automatic}).analytics,
                IsEmpty());
    // An unrecognised override reads as automatic, so choosing automatic still does nothing.
    defaults.setValue(SettingsKey::desktopPresentationOverride, std::string("sideways"));
    EXPECT_THAT(sendAndSee(VM::SetDesktopPresentationOverride{DesktopPresentationOverride::automatic}).analytics,
                IsEmpty());
    EXPECT_EQ(navigation->count("presentation override"), 0);
    // A real change is logged and stored under its raw name, reaches the navigation once, and is
    // never synced.
    const auto changed = sendAndSee(VM::SetDesktopPresentationOverride{DesktopPresentationOverride::menuBar});
    EXPECT_THAT(changed.analytics, ElementsAre("display_mode_changed"));
    EXPECT_THAT(changed.accountCalls, IsEmpty());
    EXPECT_EQ(navigation->count("presentation override"), 1);
    EXPECT_EQ(defaults.value(SettingsKey::desktopPresentationOverride), UserDefaultsValue{std::string("menuBar")});
}

TEST_F(SettingsEventTest, WithoutAnAccountNothingIsQueued)
{
    // The fixture's model is dropped before a new one is built without an account.
    model.reset();
    makeRefreshedModel(false);
    EXPECT_TRUE(sendAndSee(VM::SetUse24HourClock{true}).refreshed);
    EXPECT_THAT(account.calls, IsEmpty());
}

TEST_F(SettingsEventTest, UpdateAvailableIsWrittenEvenWhenEqual)
{
    int writes = 0;
    // The observer must be called exactly once after the current value, false, is sent again.
    const auto subscription = model->updateAvailable.observe([&](bool) { ++writes; });
    send(VM::SetUpdateAvailable{false});
    EXPECT_EQ(writes, 1);
    send(VM::SetUpdateAvailable{true});
    EXPECT_TRUE(model->updateAvailable.get());
}

// Builds notification preferences from the master switch and the per-prayer start flags.
PrayerNotificationPreferences preferences(bool master, std::map<Kind, bool> start)
{
    return PrayerNotificationPreferences{.masterEnabled = master, .start = std::move(start)};
}

TEST_F(SettingsEventTest, NotificationPreferences)
{
    // Switching on asks first: nothing stored until permission is given.
    notifications.autoGrant.reset();
    const auto on = preferences(true, {{Kind::fajr, true}});
    send(VM::UpdateNotificationPreferences{on});
    EXPECT_EQ(notifications.authorizationRequests, 1);
    EXPECT_FALSE(model->notificationPreferences->masterEnabled);
    EXPECT_FALSE(defaults.value(SettingsKey::notificationMasterEnabled));
    EXPECT_THAT(notifications.reschedules, IsEmpty());

    // Refused: nothing stored, the answer sent.
    notifications.pendingAuthorizations.front().resolve(false);
    notifications.pendingAuthorizations.clear();
    executor.runUntilIdle();
    EXPECT_THAT(analytics.names(), ElementsAre("notification_permission_result"));
    EXPECT_EQ(analyticsProperties(analytics.events[0]).at("granted"), AnalyticsValue{false});
    EXPECT_FALSE(defaults.value(SettingsKey::notificationMasterEnabled));
    EXPECT_FALSE(settings.notificationPreferences().masterEnabled);

    // Granted: stored and synced.
    notifications.autoGrant = true;
    send(VM::UpdateNotificationPreferences{on});
    EXPECT_EQ(model->notificationPreferences.get(), on);
    EXPECT_EQ(settings.notificationPreferences().masterEnabled, true);
    ASSERT_EQ(notifications.reschedules.size(), 1u);
    EXPECT_EQ(notifications.reschedules[0].preferences, on);

    // Equal: nothing.
    send(VM::UpdateNotificationPreferences{on});
    EXPECT_EQ(notifications.reschedules.size(), 1u);

    // While on, and switching off: stored at once, every prayer written.
    for (const auto& next : {preferences(true, {{Kind::asr, true}}), preferences(false, {})}) {
        send(VM::UpdateNotificationPreferences{next});
        EXPECT_EQ(model->notificationPreferences.get(), next);
        // Every prayer's start key is written with its own enabled value, including the ones that
        // are off.
        for (Kind kind : allPrayerKinds)
            EXPECT_EQ(defaults.value(std::string(SettingsKey::notificationStartPrefix) + std::string(rawValue(kind))),
                      UserDefaultsValue{next.isEnabled(kind)});
    }
    EXPECT_EQ(notifications.authorizationRequests, 2);
    EXPECT_EQ(notifications.reschedules.size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle events x onboarding x account.

struct LifecycleCase {
    const char* name;
    VM::Event event;
    bool onboarded;
    int account;  // 0 none, 1 linked, 2 other status
    // Whether a location request is expected.
    bool refreshes;
    // Whether notifications are rescheduled without a refresh.
    bool syncs;
    std::vector<std::string> accountCalls;
};

class LifecycleTest : public NotchModelTest, public testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTest, ActOnlyWhenOnboarded)
{
    const LifecycleCase& c = GetParam();
    if (c.onboarded)
        settings.markOnboardingComplete();
    account.linked = c.account == 1;
    // The failing account refresh must leave no log message, as checked at the end.
    account.refreshFails = true;  // dropped
    makeModel(c.account != 0);
    send(c.event);
    // A refresh shows up as a location request; either a refresh or a sync reschedules
    // notifications.
    EXPECT_EQ(location.fixRequests > 0, c.refreshes);
    EXPECT_EQ(!notifications.reschedules.empty(), c.refreshes || c.syncs);
    EXPECT_EQ(account.calls, c.accountCalls);
    EXPECT_TRUE(log->messages().empty()) << log->messages().front();
}

// Only waking with a linked account refreshes its status, and an explicit refresh runs even before
// onboarding.
INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleTest,
    testing::Values(
        LifecycleCase{"StartOnboarded", VM::Start{}, true, 1, true, false, {}},
        LifecycleCase{"StartNotOnboarded", VM::Start{}, false, 1, false, false, {}},
        LifecycleCase{"WakeLinked", VM::SystemDidWake{}, true, 1, true, false, {"refreshStatus(true, false)"}},
        LifecycleCase{"WakeOtherStatus", VM::SystemDidWake{}, true, 2, true, false, {}},
        LifecycleCase{"WakeNoAccount", VM::SystemDidWake{}, true, 0, true, false, {}},
        LifecycleCase{"WakeLinkedNotOnboarded", VM::SystemDidWake{}, false, 1, false, false, {}},
        LifecycleCase{"ActivationOnboarded", VM::AppDidBecomeActive{}, true, 1, true, false, {}},
        LifecycleCase{"ActivationNotOnboarded", VM::AppDidBecomeActive{}, false, 0, false, false, {}},
        LifecycleCase{"MidnightOnboarded", VM::ScheduledPrayerRefresh{}, true, 0, true, false, {}},
        LifecycleCase{"MidnightNotOnboarded", VM::ScheduledPrayerRefresh{}, false, 1, false, false, {}},
        LifecycleCase{"CopyOnboarded", VM::NotificationCopyUpdated{}, true, 1, false, true, {}},
        LifecycleCase{"CopyNotOnboarded", VM::NotificationCopyUpdated{}, false, 1, false, false, {}},
        LifecycleCase{"RefreshNotOnboarded", VM::RefreshPrayerTimes{}, false, 0, true, false, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(NotchModelTest, FreshModel)
{
    // Stored preferences are loaded when the model is built, while schedules stay empty until a
    // refresh.
    const PrayerNotificationPreferences stored{.masterEnabled = true, .start = {{Kind::asr, true}}};
    settings.setNotificationPreferences(stored);
    makeModel();
    EXPECT_EQ(model->state.get(), S::idle);
    EXPECT_EQ(model->schedule.get(), std::nullopt);
    EXPECT_EQ(model->nextSchedule.get(), std::nullopt);
    EXPECT_EQ(model->onboardingStep.get(), 1);
    EXPECT_EQ(model->timeZone.get(), TimeZone::current());
    EXPECT_EQ(model->notificationPreferences.get(), settings.notificationPreferences());
    EXPECT_TRUE(model->notificationPreferences->masterEnabled);
    EXPECT_TRUE(model->isNotchPresentation());
    EXPECT_FALSE(model->isRefreshing.get());
    EXPECT_THAT(prayers.requests, IsEmpty());
}

TEST_F(NotchModelTest, RestingStateNeedsBothStickyFields)
{
    makeModel();
    // Writes the field directly; one field alone does not make the reminder active, so the resting
    // state stays idle.
    ObservedFieldWriter<NotchViewModel>::set(model->stickyReminderPrayer, Kind::asr);
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->restingState(), S::idle);
    ObservedFieldWriter<NotchViewModel>::set(model->stickyReminderTargetDate, asr());
    EXPECT_EQ(model->restingState(), S::stickyReminder);
}

TEST_F(NotchModelTest, ManualLocationLabel)
{
    makeRefreshedModel();
    // The label needs both coordinates; without a stored label it falls back to the refreshed
    // place name.
    EXPECT_EQ(model->manualLocationLabel(), std::nullopt);
    defaults.setValue(SettingsKey::manualLatitude, 48.85);
    defaults.setValue(SettingsKey::manualLocationLabel, std::string("Paris, France"));
    EXPECT_EQ(model->manualLocationLabel(), std::nullopt);  // no longitude
    defaults.setValue(SettingsKey::manualLongitude, 2.35);
    EXPECT_EQ(model->manualLocationLabel(), "Paris, France");
    defaults.removeValue(SettingsKey::manualLocationLabel);
    EXPECT_EQ(model->manualLocationLabel(), "Berlin");
}

TEST_F(NotchModelTest, StartBeforeOnboardingShowsItAndComputesNothing)
{
    makeModel();
    // Start before onboarding opens onboarding at step 1 and asks for no prayer times.
    send(VM::Start{});
    EXPECT_EQ(model->state.get(), S::onboarding);
    EXPECT_EQ(model->onboardingStep.get(), 1);
    EXPECT_EQ(model->schedule.get(), std::nullopt);
    EXPECT_THAT(prayers.requests, IsEmpty());
}

TEST_F(NotchModelTest, SignOutRaisesTheGenerationFirst)
{
    makeModel();
    send(VM::SignOutDesktopAccount{});
    // The generation is raised before signing out; without an account the same event is a quiet
    // no-op.
    EXPECT_THAT(account.calls, ElementsAre("raiseGeneration", "signOut"));
    model.reset();
    makeModel(false);
    send(VM::SignOutDesktopAccount{});  // without an account: nothing, and no failure
    EXPECT_TRUE(log->messages().empty());
}

// ---------------------------------------------------------------------------------------------
// Onboarding.

TEST_F(NotchModelTest, OnboardingLocationSteps)
{
    // Allowing location requests a position, moves to step 2 and computes a schedule. Denying
    // advances at once when there is no navigation, and opens the city search at step 1 when there
    // is one.
    makeModel();
    send(VM::Start{});
    send(VM::AllowLocation{});
    EXPECT_EQ(model->onboardingStep.get(), 2);
    EXPECT_EQ(location.fixRequests, 1);
    EXPECT_TRUE(model->schedule->has_value());

    send(VM::ShowOnboarding{});
    EXPECT_EQ(model->onboardingStep.get(), 1);
    send(VM::DenyLocation{});  // no city search to open: straight on
    EXPECT_EQ(model->onboardingStep.get(), 2);

    send(VM::ShowOnboarding{});
    attachNavigation();
    send(VM::DenyLocation{});
    EXPECT_THAT(navigation->calls, ElementsAre("location"));
    EXPECT_EQ(model->onboardingStep.get(), 1);
}

TEST_F(NotchModelTest, CompletingOnboardingNeedsAPlace)
{
    makeModel();
    send(VM::Start{});
    std::vector<std::string> order;
    attachNavigation();
    // Records, at the moment the navigation hears of completion, whether the schedule was already
    // computed.
    navigation->onCall = [&](const std::string& name) {
        if (name == "onboarding completed")
            order.push_back(model->schedule->has_value() ? "completed after refresh" : "completed before refresh");
    };

    // With no place known, completion opens the location search instead and leaves onboarding,
    // analytics and settings untouched.
    send(VM::CompleteOnboarding{});
    EXPECT_THAT(navigation->calls, ElementsAre("location"));
    EXPECT_EQ(model->state.get(), S::onboarding);
    EXPECT_FALSE(settings.isOnboardingComplete());
    EXPECT_THAT(analytics.names(), IsEmpty());

    location.cached = berlinFix;
    send(VM::CompleteOnboarding{});
    EXPECT_EQ(model->state.get(), S::expanded);
    EXPECT_TRUE(settings.isOnboardingComplete());
    // Completion stores the onboarding version as the string "2".
    EXPECT_EQ(defaults.value(SettingsKey::onboardingCompletedVersion), UserDefaultsValue{std::string("2")});
    EXPECT_THAT(analytics.names(), ElementsAre("onboarding_completed"));
    EXPECT_THAT(order, ElementsAre("completed after refresh"));
}

TEST_F(NotchModelTest, UseCurrentLocationForgetsTheManualPlace)
{
    makeRefreshedModel();
    const int fixes = location.fixRequests;
    // Without a manual place, nothing is requested.
    send(VM::UseCurrentLocation{});  // no manual place: nothing
    EXPECT_EQ(location.fixRequests, fixes);

    settings.setManualLocation(48.85, 2.35, "Paris, France");
    // With one, the coordinates and label are cleared, then a position is requested and its place
    // named.
    send(VM::UseCurrentLocation{});
    EXPECT_FALSE(settings.manualLatitude());
    EXPECT_FALSE(settings.manualPlaceLabel());
    EXPECT_EQ(location.fixRequests, fixes + 1);
    EXPECT_EQ(model->locationName.get(), "Berlin");
}

TEST_F(NotchModelTest, CommandsReachTheNavigation)
{
    makeModel();
    attachNavigation();
    for (const VM::Event& event : std::vector<VM::Event>{VM::OpenAbout{}, VM::OpenAdjustments{},
                                                         VM::OpenDesktopPairing{}, VM::OpenUpdateWindow{},
                                                         VM::RequestManualLocation{}, VM::Quit{}})
        send(event);
    // Quit goes to the host rather than the navigation, so the navigation records five calls.
    EXPECT_THAT(navigation->calls, ElementsAre("about", "adjustments", "pairing", "update", "location"));
    EXPECT_EQ(host.terminations, 1);
}

// The delegate behind the navigation may go first: its steps are skipped, as without one.
TEST_F(NotchModelTest, AGoneNavigationIsSkipped)
{
    makeModel();
    send(VM::Start{});
    attachNavigation();
    // The model keeps no owning reference: once the fixture's pointer is dropped the navigation is
    // gone and the model reports none.
    std::weak_ptr<RecordingNotchNavigation> gone = navigation;
    navigation.reset();
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(model->navigation(), nullptr);

    send(VM::OpenAbout{});
    // With no navigation, denying advances onboarding just as it does without one attached.
    send(VM::DenyLocation{});  // no city search to open: straight on
    EXPECT_EQ(model->onboardingStep.get(), 2);
    EXPECT_EQ(model->state.get(), S::onboarding);
}

TEST_F(NotchModelTest, EventsWithoutEffectsStartNoTask)
{
    makeModel();
    // send reports whether the event started a task: leaving hover while idle starts none, while
    // entering hover starts one.
    EXPECT_FALSE(model->send(VM::ExitHover{}));
    EXPECT_TRUE(model->send(VM::EnterHover{}));
}

}  // namespace
}  // namespace zelmor
