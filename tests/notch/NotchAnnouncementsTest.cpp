/*
 * Exercises the notch view model's announcements on a virtual clock. A PrayerAnnounceRequested
 * message is checked against the schedule before the model announces for five real seconds. The
 * sticky reminder is started, timed out and dismissed as the clock moves through the minutes
 * before a prayer. A PrayerAnnounceScheduler then drives the real model through one Asr, and the
 * last group reads the texts the model and announcementText produce. Each model is built through
 * the NotchModelTest fixture, and time changes only reach it once the fixture's executor has run.
 */
#include "NotchModelFixture.h"

#include "notch/NotchTexts.h"
#include "platform/desktop/SystemEvents.h"
#include "reminders/PrayerAnnounceScheduler.h"
#include "support/ObservedFieldWriter.h"

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::ElementsAre;
using testing::IsEmpty;

using S = NotchState;
using Flavor = PrayerAnnouncementFlavor;

// ---------------------------------------------------------------------------------------------
// Announce requests.

enum class Outcome { nothing, announces, startsSticky };

// One announce request: the virtual time it arrives at, what it asks for, the expected outcome,
// and the state and sticky setting the model is given first.
struct RequestCase {
    const char* name;
    double now;  // virtual
    Kind kind;
    Flavor flavor;
    Outcome outcome;
    S state = S::idle;
    bool stickyEnabled = true;
    bool fajrJustAfterMidnight = false;
};

class AnnounceRequestTest : public NotchModelTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(AnnounceRequestTest, DueCheckAndOutcome)
{
    const RequestCase& c = GetParam();
    // Sets the first scripted prayer time to 0:01 before the model is built.
    if (c.fajrJustAfterMidnight)
        prayers.times[0] = {0, 1};
    // Stored before makeRefreshedModel, so the model starts with this setting.
    settings.setStickyReminderEnabled(c.stickyEnabled);
    makeRefreshedModel();
    // Real time moves on without a timer or an evaluation on the way: the request is the first to
    // see the new time.
    executor.setWallTime(c.now);
    // Cases that must be ignored outside idle are first put into hover or onboarding.
    if (c.state == S::hover)
        send(VM::EnterHover{});
    if (c.state == S::onboarding)
        send(VM::ShowOnboarding{});
    // Events from the setup are dropped, so the outcome checks see only what the request caused.
    analytics.events.clear();

    send(VM::PrayerAnnounceRequested{c.kind, c.flavor});

    switch (c.outcome) {
    // Ignored: the state stays as it was set up, nothing announces, no sticky reminder starts and
    // no event is reported.
    case Outcome::nothing:
        EXPECT_EQ(model->state.get(), c.state);
        EXPECT_EQ(model->announcingPrayer.get(), std::nullopt);
        EXPECT_FALSE(model->hasActiveStickyReminder());
        EXPECT_THAT(analytics.names(), IsEmpty());
        break;
    case Outcome::announces:
        EXPECT_EQ(model->state.get(), S::announcing);
        EXPECT_EQ(model->announcingPrayer.get(), c.kind);
        EXPECT_EQ(model->announcingFlavor.get(), c.flavor);
        // While the model announces, the pill line is the announcement text.
        EXPECT_EQ(model->hoverText(PrayerTimelineValues(model->schedule.get(), model->nextSchedule.get(),
                                                        clock.now())),
                  model->announcementText(c.kind, c.flavor));
        // Five seconds of real time, whatever the virtual clock does.
        executor.advance(4.9);
        EXPECT_EQ(model->state.get(), S::announcing);
        // The announcement ends exactly five seconds after it began, clearing both the prayer and
        // the flavor.
        executor.advance(0.1);
        EXPECT_EQ(model->state.get(), S::idle);
        EXPECT_EQ(model->announcingPrayer.get(), std::nullopt);
        EXPECT_EQ(model->announcingFlavor.get(), std::nullopt);
        break;
    case Outcome::startsSticky:
        // With the setting on, a sticky flavor starts the sticky reminder instead of announcing,
        // and reports that once.
        EXPECT_EQ(model->state.get(), S::stickyReminder);
        EXPECT_EQ(model->stickyReminderPrayer.get(), c.kind);
        EXPECT_THAT(analytics.names(), ElementsAre("sticky_reminder_shown"));
        break;
    }
}

// With Asr at 15:30, a 15-minute reminder is due at 15:15 and is accepted from 15:13 through 15:17
// inclusive; one second beyond either end is refused. The sticky flavor's point is 15:25. With the
// setting on, it starts only once the sticky window has begun. With the setting off, it announces
// like a reminder up to 15:27.
INSTANTIATE_TEST_SUITE_P(
    Table, AnnounceRequestTest,
    testing::Values(
        RequestCase{"ReminderTwoMinutesEarly", march7(15, 13), Kind::asr, Flavor::reminder(15), Outcome::announces},
        RequestCase{"ReminderJustTooEarly", march7(15, 12, 59), Kind::asr, Flavor::reminder(15), Outcome::nothing},
        RequestCase{"ReminderTwoMinutesLate", march7(15, 17), Kind::asr, Flavor::reminder(15), Outcome::announces},
        RequestCase{"ReminderJustTooLate", march7(15, 17, 1), Kind::asr, Flavor::reminder(15), Outcome::nothing},
        RequestCase{"OtherKindIsNotDue", march7(15, 15), Kind::dhuhr, Flavor::reminder(15), Outcome::nothing},
        RequestCase{"MaghribTwentyFiveMinutes", march7(17, 35), Kind::maghrib, Flavor::reminder(25),
                    Outcome::announces},
        RequestCase{"PrayerStartOfTomorrowsFajr", march7(23, 59), Kind::fajr, Flavor::prayerStart(),
                    Outcome::announces, S::idle, true, true},
        RequestCase{"SunriseNever", march7(6, 30), Kind::sunrise, Flavor::prayerStart(), Outcome::nothing},
        RequestCase{"NotFromHover", march7(15, 15), Kind::asr, Flavor::reminder(15), Outcome::nothing, S::hover},
        RequestCase{"NotInOnboarding", march7(15, 15), Kind::asr, Flavor::reminder(15), Outcome::nothing,
                    S::onboarding},
        RequestCase{"StickyBeforeItsCandidate", march7(15, 23, 30), Kind::asr, Flavor::stickyReminder(),
                    Outcome::nothing},
        RequestCase{"StickyInItsWindow", march7(15, 26, 30), Kind::asr, Flavor::stickyReminder(),
                    Outcome::startsSticky},
        RequestCase{"StickySwitchedOffAnnounces", march7(15, 26, 30), Kind::asr, Flavor::stickyReminder(),
                    Outcome::announces, S::idle, false},
        RequestCase{"StickyTooLate", march7(15, 27, 1), Kind::asr, Flavor::stickyReminder(), Outcome::nothing,
                    S::idle, false}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The sticky reminder.

class StickyTest : public NotchModelTest {
protected:
    // The virtual clock starts at 15:00, half an hour before Asr.
    explicit StickyTest(double start = march7(15, 0)) : NotchModelTest(start) {}

    // Moves virtual time and lets the clock's observers run.
    void moveClockTo(double date)
    {
        // The jump alone only changes the time; running the executor delivers it to the model's
        // observers.
        clock.jump(date);
        executor.runUntilIdle();
    }

};

TEST_F(StickyTest, CandidateFromThe301stSecondBeforeThePrayer)
{
    makeRefreshedModel();
    // 15:24:58 is 302 s before 15:30, so no reminder yet; 15:24:59 is 301 s before, and it starts.
    moveClockTo(march7(15, 24, 58));
    EXPECT_FALSE(model->hasActiveStickyReminder());
    moveClockTo(march7(15, 24, 59));
    EXPECT_TRUE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::stickyReminder);
    // The reminder targets Asr's time and holds the prayer before it, Dhuhr, to account.
    EXPECT_EQ(model->stickyReminderTargetDate.get(), asr());
    EXPECT_EQ(model->stickyReminderAccountabilityPrayer.get(), Kind::dhuhr);
    // Half a second later it lies outside [15:25, 15:30): every evaluation there (the clock's, then
    // the refresh's) clears it and starts it again, each with its event.
    const auto shown = analytics.events.size();
    moveClockTo(march7(15, 24, 59.5));
    EXPECT_TRUE(model->hasActiveStickyReminder());
    EXPECT_EQ(analytics.events.size(), shown + 2);
    // At the prayer time the window closes and the model returns to idle.
    moveClockTo(asr());
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::idle);
}

TEST_F(StickyTest, AccountabilityPrayerIsThePrayerBefore)
{
    makeRefreshedModel();
    const struct {
        int hour;
        int minute;
        Kind coming;
        Kind accountable;
    } cases[] = {{12, 12, Kind::dhuhr, Kind::fajr},   {17, 57, Kind::maghrib, Kind::asr},
                 {19, 27, Kind::isha, Kind::maghrib}, {15, 27, Kind::asr, Kind::dhuhr}};
    // Each time lies within five minutes of the coming prayer, and the accountable prayer is the
    // one before it in the day.
    for (const auto& c : cases) {
        moveClockTo(march7(c.hour, c.minute));
        EXPECT_EQ(model->stickyReminderPrayer.get(), c.coming);
        EXPECT_EQ(model->stickyReminderAccountabilityPrayer.get(), c.accountable);
    }
    // Tomorrow's Fajr at 05:00, seen from today's schedules' night.
    moveClockTo(at(berlin, 8, 4, 57));
    EXPECT_EQ(model->stickyReminderPrayer.get(), Kind::fajr);
    EXPECT_EQ(model->stickyReminderAccountabilityPrayer.get(), Kind::isha);
}

TEST_F(StickyTest, IPrayedKeepsTheWindowClosedUntilItEnds)
{
    makeRefreshedModel();
    moveClockTo(march7(15, 27));
    // The panel is opened first; marking the prayer as prayed then returns the model to idle.
    send(VM::ToggleExpanded{});
    send(VM::MarkStickyPrayerPrayed{});
    EXPECT_EQ(model->state.get(), S::idle);
    // The dismissal is keyed by the window's prayer time, and the last analytics event names the
    // prayer.
    EXPECT_EQ(model->dismissedStickyWindow.get(), asr());
    const auto& dismissed = std::get<analytics::StickyReminderDismissed>(analytics.events.back());
    EXPECT_EQ(dismissed.prayer, Kind::asr);
    // Still inside the dismissed window, so the reminder does not come back.
    moveClockTo(march7(15, 28));
    EXPECT_FALSE(model->hasActiveStickyReminder());
    // After 15:30 the window has ended and the dismissal is cleared.
    moveClockTo(march7(15, 31));
    EXPECT_EQ(model->dismissedStickyWindow.get(), std::nullopt);
}

TEST_F(StickyTest, EndsAtThePrayerTimeOnItsTimer)
{
    makeRefreshedModel();
    moveClockTo(march7(15, 26));
    clock.setRate({2, "2x"});  // 240 virtual seconds left: 120 real ones
    executor.runUntilIdle();
    // Just short of 120 real seconds the reminder still stands; at 120 s its timer ends it.
    executor.advance(119.9);
    EXPECT_TRUE(model->hasActiveStickyReminder());
    executor.advance(0.1);
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::idle);
}

TEST_F(StickyTest, PausedClockLeavesTheReminderWithoutATimer)
{
    makeRefreshedModel();
    // At rate zero no amount of real time reaches the prayer, so no end timer is armed and an hour
    // of executor time changes nothing.
    clock.setRate({0, "Paused"});
    moveClockTo(march7(15, 27));
    EXPECT_TRUE(model->hasActiveStickyReminder());
    executor.advance(3600);
    EXPECT_TRUE(model->hasActiveStickyReminder());
}

TEST_F(StickyTest, OnlyInTheNotchPresentationWithTheSettingOnOutsideOnboarding)
{
    makeRefreshedModel();
    moveClockTo(march7(15, 27));
    ASSERT_TRUE(model->hasActiveStickyReminder());
    send(VM::ToggleExpanded{});
    // Leaving the notch presentation clears the reminder but keeps the open panel, and no reminder
    // starts while the model is outside it.
    model->setNotchPresentation(false);
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::expanded);
    moveClockTo(march7(15, 28));
    EXPECT_FALSE(model->hasActiveStickyReminder());

    // Back in the notch presentation but with the setting off, no reminder starts, and the setting
    // is persisted to defaults.
    model->setNotchPresentation(true);
    send(VM::SetStickyReminderEnabled{false});
    moveClockTo(march7(15, 28, 30));
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(defaults.value(SettingsKey::stickyReminderEnabled), UserDefaultsValue{false});

    // Switching on inside the window starts the reminder at once, but the open panel keeps its
    // state until it is collapsed.
    send(VM::SetStickyReminderEnabled{true});
    EXPECT_TRUE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::expanded);  // shows once the panel closes
    send(VM::Collapse{});
    EXPECT_EQ(model->state.get(), S::stickyReminder);

    // Switching off clears the reminder to idle; in onboarding, switching on again starts none.
    send(VM::SetStickyReminderEnabled{false});
    EXPECT_EQ(model->state.get(), S::idle);
    send(VM::ShowOnboarding{});
    send(VM::SetStickyReminderEnabled{true});
    EXPECT_FALSE(model->hasActiveStickyReminder());
}

TEST_F(StickyTest, StaleWindowsExpireEvenWhereNoneMayStart)
{
    makeRefreshedModel();
    moveClockTo(march7(15, 27));
    send(VM::ShowOnboarding{});
    ASSERT_TRUE(model->hasActiveStickyReminder());
    // Onboarding blocks new windows, but not the end of a running one: at 15:31 the reminder is
    // gone and onboarding stays.
    moveClockTo(march7(15, 31));
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(model->state.get(), S::onboarding);
}

TEST_F(StickyTest, ClockChangeRefreshesAndJudgesAgainstTheSchedulesAtHand)
{
    makeRefreshedModel();
    location.autoFix.reset();  // the clock's refresh waits, so the old schedules are judged
    const int fixes = location.fixRequests;
    // 26 minutes after 15:00 lands at 15:26, inside Asr's window. The clock change asks for a fix,
    // and because that fix waits, the reminder is judged against the schedules already held.
    clock.advance(26 * 60);
    executor.runUntilIdle();
    EXPECT_EQ(location.fixRequests, fixes + 1);
    EXPECT_TRUE(model->hasActiveStickyReminder());
    // Re-armed for the new time: ends at 15:30 virtual, 4 real minutes on.
    executor.advance(239);
    EXPECT_TRUE(model->hasActiveStickyReminder());
    executor.advance(1);
    EXPECT_FALSE(model->hasActiveStickyReminder());
}

// At the prayer time the start and the sticky time-out come together: "It's time" either way.
TEST_F(StickyTest, PrayerStartAtTheStickyEndAnnouncesInBothOrders)
{
    for (const bool startFirst : {true, false}) {
        SCOPED_TRACE(startFirst);
        // Each order runs on a fresh clock and a fresh model.
        clock.reset();
        makeRefreshedModel();
        moveClockTo(march7(15, 27));
        ASSERT_TRUE(model->hasActiveStickyReminder());
        clock.jump(asr());  // no observer turn yet: both arrive before the clock's
        if (startFirst) {
            model->send(VM::PrayerAnnounceRequested{Kind::asr, Flavor::prayerStart()});
            model->send(VM::StickyReminderTimedOut{});
        } else {
            model->send(VM::StickyReminderTimedOut{});
            model->send(VM::PrayerAnnounceRequested{Kind::asr, Flavor::prayerStart()});
        }
        // Whichever message comes first, the model ends up announcing the prayer start with no
        // sticky reminder left.
        executor.runUntilIdle();
        EXPECT_EQ(model->state.get(), S::announcing);
        EXPECT_FALSE(model->hasActiveStickyReminder());
        EXPECT_EQ(model->hoverText(PrayerTimelineValues(model->schedule.get(), model->nextSchedule.get(), asr())),
                  "It's time for Asr");
    }
}

// The start of another prayer does not end the reminder.
TEST_F(StickyTest, PrayerStartOfAnotherPrayerLeavesTheReminder)
{
    prayers.times[2] = {15, 28};  // Dhuhr two minutes before Asr, for the sake of the case
    makeRefreshedModel();
    moveClockTo(march7(15, 27));
    // At 15:27 the nearer prayer is Dhuhr at 15:28; from 15:28 on, Asr's window takes over.
    ASSERT_EQ(model->stickyReminderPrayer.get(), Kind::dhuhr);
    moveClockTo(march7(15, 28));
    ASSERT_EQ(model->stickyReminderPrayer.get(), Kind::asr);
    // Dhuhr's start arrives while Asr's reminder runs, and must not end it.
    send(VM::PrayerAnnounceRequested{Kind::dhuhr, Flavor::prayerStart()});
    EXPECT_EQ(model->stickyReminderPrayer.get(), Kind::asr);
    EXPECT_EQ(model->state.get(), S::stickyReminder);
}


// ---------------------------------------------------------------------------------------------
// The announce scheduler on the real model: the reminder, the sticky reminder, then "It's time".

TEST_F(StickyTest, AnnounceSchedulerDrivesTheModelThroughAsr)
{
    makeRefreshedModel();
    SystemEvents systemEvents;
    const auto scheduler = std::make_shared<PrayerAnnounceScheduler>(executor, *model, clock, systemEvents);
    // Announcements are forwarded only while the model is in the notch presentation.
    scheduler->onAnnounce = [&](Kind kind, Flavor flavor) {
        if (model->isNotchPresentation())
            model->send(VM::PrayerAnnounceRequested{kind, flavor});
    };
    const auto pillLine = [&] {
        return model->hoverText(PrayerTimelineValues(model->schedule.get(), model->nextSchedule.get(), clock.now()));
    };
    // start, beginObserving and rearm are all called, in this order, before any time passes.
    scheduler->start();
    scheduler->beginObserving();
    scheduler->rearm();

    // Executor time is moved to each mark in turn. 15:15 brings the 15-minute reminder, which ends
    // five seconds later.
    executor.advance(march7(15, 15) - executor.now());
    EXPECT_EQ(model->state.get(), S::announcing);
    EXPECT_EQ(pillLine(), "Asr is in 15 mins");
    executor.advance(5);
    EXPECT_EQ(model->state.get(), S::idle);

    // 15:25 starts the sticky reminder, whose pill line is the countdown.
    executor.advance(march7(15, 25) - executor.now());
    EXPECT_EQ(model->state.get(), S::stickyReminder);
    EXPECT_EQ(pillLine(), "Asr in 5m 0s");

    // At Asr the reminder gives way to the prayer-start announcement.
    executor.advance(asr() - executor.now());
    EXPECT_EQ(model->state.get(), S::announcing);
    EXPECT_FALSE(model->hasActiveStickyReminder());
    EXPECT_EQ(pillLine(), "It's time for Asr");
    executor.advance(5);
    EXPECT_EQ(model->state.get(), S::idle);
    scheduler->stop();
}

// ---------------------------------------------------------------------------------------------
// Texts read from the model.

class ModelTextTest : public NotchModelTest {};

TEST_F(ModelTextTest, PillLine)
{
    // The fifth scripted time is set to 18:00, the Maghrib time the countdown below counts to.
    prayers.times[4] = {18, 0};
    makeRefreshedModel();
    const auto values = [&](double now) {
        return PrayerTimelineValues(model->schedule.get(), model->nextSchedule.get(), now);
    };
    // Outside a sticky window the line gives the next prayer's time, in 12- or 24-hour form as
    // set.
    EXPECT_EQ(model->hoverText(values(march7(15, 0))), "Asr at 3:30 pm");
    send(VM::SetUse24HourClock{true});
    EXPECT_EQ(model->hoverText(values(march7(15, 0))), "Asr at 15:30");

    clock.jump(march7(17, 56));
    executor.runUntilIdle();
    ASSERT_EQ(model->stickyReminderPrayer.get(), Kind::maghrib);
    const double maghrib = march7(18, 0);
    // Inside the window the line counts down in whole seconds: 299 s shows 4m 59s, 0.4 s shows 0s,
    // and the prayer time itself shows now.
    EXPECT_EQ(model->hoverText(values(maghrib - 299)), "Maghrib in 4m 59s");
    EXPECT_EQ(model->hoverText(values(maghrib - 0.4)), "Maghrib in 0s");
    EXPECT_EQ(model->hoverText(values(maghrib)), "Maghrib in now");

    send(VM::SetStickyReminderEnabled{false});
    // With the reminder switched off and default values, the line is empty.
    EXPECT_EQ(model->hoverText(PrayerTimelineValues()), "");
}

TEST_F(ModelTextTest, AnnouncementWithoutFlavourIsThePrayerStart)
{
    makeRefreshedModel();
    clock.jump(march7(15, 15));
    executor.runUntilIdle();
    send(VM::PrayerAnnounceRequested{Kind::asr, Flavor::reminder(15)});
    // The field writer clears the flavor directly; with no flavor, the announcement reads as the
    // prayer start.
    ObservedFieldWriter<NotchViewModel>::set(model->announcingFlavor, std::nullopt);
    EXPECT_EQ(model->hoverText(PrayerTimelineValues()), "It's time for Asr");
}

TEST_F(ModelTextTest, ClockTextWhileTheZoneIsResolved)
{
    // The place lookup is left pending, so the zone stays unresolved until it is answered.
    location.autoPlace.reset();
    makeModel();
    const double time = march7(0, 5);
    model->send(VM::SetManualLocation{{"id", "Berlin", berlinFix, "DE"}});
    executor.runUntilIdle();
    // The clock shows dashes until the lookup is answered, then the same text clockText gives for
    // Berlin.
    EXPECT_EQ(model->clockText(time), "--:--");
    location.answerLookup(berlinPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->clockText(time), clockText(time, false, berlin, false));
}

// One announcementText case: prayer, flavor, zone name, time and expected line.
struct AnnouncementCase {
    Kind kind;
    Flavor flavor;
    const char* zone;
    double now;
    const char* text;
};

TEST(AnnouncementTextTest, Lines)
{
    const double fridayNoon = march7(12, 0);
    const double fridayLateEvening = march7(23, 30);  // Saturday already in Tokyo
    // Dhuhr reads as Jumu'ah only when the time falls on Friday in the given zone. 23:30 Friday in
    // Berlin is already Saturday in Tokyo, and noon plus 86 400 s is Saturday in Berlin. Other
    // prayers and flavors keep their own wording.
    const AnnouncementCase cases[] = {
        {Kind::maghrib, Flavor::reminder(25), "Europe/Berlin", fridayNoon, "Maghrib is in 25 mins"},
        {Kind::asr, Flavor::reminder(1), "Europe/Berlin", fridayNoon, "Asr is in 1 mins"},
        {Kind::dhuhr, Flavor::reminder(15), "Europe/Berlin", fridayNoon, "Jumu'ah is in 15 mins"},
        {Kind::dhuhr, Flavor::prayerStart(), "Europe/Berlin", fridayNoon, "It's time for Jumu'ah"},
        {Kind::dhuhr, Flavor::prayerStart(), "Europe/Berlin", fridayNoon + 86'400, "It's time for Dhuhr"},
        {Kind::dhuhr, Flavor::prayerStart(), "Europe/Berlin", fridayLateEvening, "It's time for Jumu'ah"},
        {Kind::dhuhr, Flavor::prayerStart(), "Asia/Tokyo", fridayLateEvening, "It's time for Dhuhr"},
        {Kind::isha, Flavor::stickyReminder(), "Europe/Berlin", fridayNoon, "Isha is in 5 mins"},
        {Kind::sunrise, Flavor::prayerStart(), "Europe/Berlin", fridayNoon, "It's time for Sunrise"},
    };
    for (const AnnouncementCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(announcementText(c.kind, c.flavor, TimeZone::named(c.zone).value(), c.now), c.text);
    }
}

}  // namespace
}  // namespace zelmor
