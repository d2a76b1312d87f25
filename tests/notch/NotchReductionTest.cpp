/*
 * Tests the reducer directly: it takes one event and returns the commands and effects that event
 * would cause, without carrying any of them out. NotchReducerProbe calls the model's reduce() and
 * turns each effect into the index of its alternative in the effect variant, so expected effects
 * can be written with effect<E>(). The fixture's reduce() also checks that the reducer itself did
 * not write settings, record analytics or call the account. It does not check the model's
 * observable fields, which change at once and carry over to the next reduce.
 */
#include "NotchModelFixture.h"

#include "notch/NotchViewModelEffect.h"

#include <gmock/gmock.h>

#include <ostream>

namespace zelmor {

// Reads what reduce() returns, without performing it.
class NotchReducerProbe {
public:
    using Command = NotchViewModel::Command;
    using Effect = NotchViewModel::Effect;

    // Commands stay whole and are compared with ==, in order, while effects are kept only as
    // variant indices.
    struct Values {
        std::vector<Command> commands;
        std::vector<std::size_t> effects;  // the effects' kinds, as indices into Effect's variant
    };

    // Moves the commands out of the reduction and keeps one index per effect, in the order the
    // reducer gave them.
    static Values reduce(NotchViewModel& model, const NotchViewModel::Event& event)
    {
        auto reduction = model.reduce(event);
        Values values{std::move(reduction.commands), {}};
        for (const Effect& effect : reduction.effects)
            values.effects.push_back(effect.value.index());
        return values;
    }

    // Builds a default-made E only to read its variant index, so E must be default-constructible
    // and one of Effect's alternatives.
    template <class E>
    static std::size_t effect()
    {
        return Effect{E{}}.value.index();
    }
};

namespace {

using namespace notchtest;
using testing::ElementsAre;
using testing::IsEmpty;

using S = NotchState;
using Probe = NotchReducerProbe;
using Command = Probe::Command;
using Flavor = PrayerAnnouncementFlavor;

}  // namespace

// Failures name the command by its place in the variant.
void PrintTo(const NotchReducerProbe::Command& command, std::ostream* out)
{
    *out << "command #" << command.value.index();
}

namespace {

// Wraps an analytics event in the command that records it, so expected command lists can name
// analytics in place.
Command capture(AnalyticsEvent event)
{
    return {command::CaptureAnalytics{std::move(event)}};
}

class ReductionTest : public NotchModelTest {
protected:
    ReductionTest() : NotchModelTest(march7(15, 24)) {}

    // Building the refreshed model records analytics and account calls of its own; clearing them
    // here means any entry the reduce() helper finds came from the reducer.
    void SetUp() override
    {
        location.cached = berlinFix;
        makeRefreshedModel();
        analytics.events.clear();
        account.calls.clear();
    }

    // Reduces without performing; the settings, the analytics and the account must not have moved.
    Probe::Values reduce(const VM::Event& event)
    {
        // Snapshot of every stored setting, compared after the call because the Store commands
        // must only be returned, never performed.
        const auto stored = defaults.values();
        auto values = Probe::reduce(*model, event);
        EXPECT_EQ(defaults.values(), stored) << "the reducer wrote a setting";
        EXPECT_THAT(analytics.names(), IsEmpty());
        EXPECT_THAT(account.calls, IsEmpty());
        return values;
    }

    // Into the sticky window of Asr (15:25 to 15:30): the reminder starts.
    void enterStickyWindow()
    {
        // Ninety seconds past the fixture's 15:24 start lands inside Asr's sticky window; draining
        // the executor lets the reminder start.
        clock.advance(90);
        executor.runUntilIdle();
        ASSERT_TRUE(model->hasActiveStickyReminder());
        analytics.events.clear();
    }
};

TEST_F(ReductionTest, SettingsEventsReturnTheirWritesAnalyticsAndSyncInOrder)
{
    using namespace PrayerAstronomy;
    using Effects = std::vector<std::size_t>;
    const auto refresh = Probe::effect<effect::RefreshPrayerTimes>();
    // The "equal madhab" case below returns no commands and no effects only because this stored
    // value already matches what it sets.
    defaults.setValue(SettingsKey::madhab, std::int64_t{2});
    struct Case {
        const char* name;
        VM::Event event;
        std::vector<Command> commands;
        Effects effects;
    };
    const PrayerNotificationPreferences off{.masterEnabled = false, .start = {{Kind::asr, true}}};
    // The cases run in order against one model, and the checks compare whole vectors, so the order
    // of commands, analytics and sync is checked too.
    const Case cases[] = {
        {"madhab",
         VM::SetMadhab{Madhab::shafi},
         {{command::StoreMadhab{Madhab::shafi}}, capture(analytics::MadhabChanged{Madhab::shafi}),
          {command::QueuePreferenceSync{}}},
         {refresh}},
        {"equal madhab", VM::SetMadhab{Madhab::hanafi}, {}, {}},
        {"method",
         VM::SetCalculationMethod{CalculationMethod::karachi},
         {{command::StoreCalculationMethod{CalculationMethod::karachi}},
          capture(analytics::CalculationMethodChanged{CalculationMethod::karachi}), {command::QueuePreferenceSync{}}},
         {refresh}},
        {"rule",
         VM::SetHighLatitudeRule{HighLatitudeRule::seventhOfTheNight},
         {{command::StoreHighLatitudeRule{HighLatitudeRule::seventhOfTheNight}}, {command::QueuePreferenceSync{}}},
         {refresh}},
        {"shafaq",
         VM::SetShafaq{Shafaq::ahmer},
         {{command::StoreShafaq{Shafaq::ahmer}}, {command::QueuePreferenceSync{}}},
         {refresh}},
        {"clock", VM::SetUse24HourClock{true},
         {{command::StoreUse24HourClock{true}}, {command::QueuePreferenceSync{}}}, {refresh}},
        {"login item",
         VM::SetLaunchAtLogin{false},
         {{command::StoreLaunchAtLogin{false}}},
         {Probe::effect<effect::SetLoginItem>()}},
        {"presentation",
         VM::SetDesktopPresentationOverride{DesktopPresentationOverride::menuBar},
         {{command::StoreDesktopPresentationOverride{DesktopPresentationOverride::menuBar}},
          capture(analytics::DisplayModeChanged{DesktopPresentationOverride::menuBar})},
         {Probe::effect<effect::DesktopPresentationOverrideChanged>()}},
        {"notifications while off",
         VM::UpdateNotificationPreferences{off},
         {{command::StoreNotificationPreferences{off}}},
         {Probe::effect<effect::SyncNotifications>()}},
        {"sticky switch, no window", VM::SetStickyReminderEnabled{true},
         {{command::StoreStickyReminderEnabled{true}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = reduce(c.event);
        EXPECT_EQ(values.commands, c.commands);
        EXPECT_EQ(values.effects, c.effects);
    }
}

TEST_F(ReductionTest, WithoutAnAccountNoSyncIsQueued)
{
    // The SetUp model is dropped before one is built with false, and the Shafaq change then
    // returns its store command with no QueuePreferenceSync after it.
    model.reset();
    makeRefreshedModel(false);
    EXPECT_EQ(reduce(VM::SetShafaq{PrayerAstronomy::Shafaq::abyad}).commands,
              (std::vector<Command>{{command::StoreShafaq{PrayerAstronomy::Shafaq::abyad}}}));
}

TEST_F(ReductionTest, OnboardingAndLocationEventsReturnTheirWrites)
{
    auto values = reduce(VM::CompleteOnboarding{});
    EXPECT_EQ(values.commands,
              (std::vector<Command>{capture(analytics::OnboardingCompleted{}), {command::MarkOnboardingComplete{}}}));
    EXPECT_THAT(values.effects, ElementsAre(Probe::effect<effect::RefreshPrayerTimes>(),
                                            Probe::effect<effect::OnboardingComplete>()));
    EXPECT_EQ(model->state.get(), S::expanded);  // the fields move at once

    values = reduce(VM::ShowOnboarding{});
    EXPECT_EQ(values.commands, (std::vector<Command>{{command::ResetOnboarding{}}}));
    EXPECT_EQ(model->state.get(), S::onboarding);

    // A manual location is stored first, so UseCurrentLocation has one to clear and the location
    // name drops to nullopt.
    settings.setManualLocation(48.85, 2.35, "Paris, France");
    values = reduce(VM::UseCurrentLocation{});
    EXPECT_EQ(values.commands, (std::vector<Command>{{command::ClearManualLocation{}}}));
    EXPECT_THAT(values.effects, ElementsAre(Probe::effect<effect::RefreshPrayerTimes>()));
    EXPECT_EQ(model->locationName.get(), std::nullopt);
}

TEST_F(ReductionTest, EndingAnAnnouncementOrAReminderCancelsItsTimer)
{
    // send() reduces and also performs, so the announcement and its timer are really running
    // before the reduced ToggleExpanded ends them.
    send(VM::PrayerAnnounceRequested{Kind::asr, Flavor::reminder(6)});
    ASSERT_EQ(model->state.get(), S::announcing);
    auto values = reduce(VM::ToggleExpanded{});
    EXPECT_EQ(values.commands, (std::vector<Command>{{command::CancelAnnounceTimer{}},
                                                     capture(analytics::PrayerPanelExpanded{})}));
    EXPECT_EQ(model->announcingPrayer.get(), std::nullopt);

    enterStickyWindow();
    values = reduce(VM::MarkStickyPrayerPrayed{});
    EXPECT_EQ(values.commands, (std::vector<Command>{capture(analytics::StickyReminderDismissed{Kind::asr}),
                                                     {command::CancelStickyReminderTimer{}}}));
    EXPECT_FALSE(model->hasActiveStickyReminder());
    // The dismissed window is recorded as Asr's, and no sticky reminder is active afterwards.
    EXPECT_EQ(model->dismissedStickyWindow.get(), asr());
}

// The switch is stored only after the reducer returns, yet the reminder it allows starts at once.
TEST_F(ReductionTest, SwitchingTheStickyReminderOnStartsOneInItsWindow)
{
    // Performed rather than only reduced, so the stored switch is really off when the clock then
    // enters the window.
    send(VM::SetStickyReminderEnabled{false});
    clock.advance(90);
    executor.runUntilIdle();
    ASSERT_FALSE(model->hasActiveStickyReminder());
    analytics.events.clear();

    // Unlike the table's "sticky switch, no window" case at 15:24, inside the window the same
    // event also returns the shown analytics and the timer effect.
    const auto values = reduce(VM::SetStickyReminderEnabled{true});
    EXPECT_EQ(values.commands, (std::vector<Command>{{command::StoreStickyReminderEnabled{true}},
                                                     capture(analytics::StickyReminderShown{Kind::asr})}));
    EXPECT_THAT(values.effects, ElementsAre(Probe::effect<effect::StartStickyReminderTimer>()));
    EXPECT_TRUE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::stickyReminder);
}

}  // namespace
}  // namespace zelmor
