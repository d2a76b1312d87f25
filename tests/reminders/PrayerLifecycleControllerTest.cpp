/*
 * Tests PrayerLifecycleController's refresh after local midnight and its forwarding of system
 * events. The static nextDayStart is checked on days that last 23 or 25 hours or begin at 01:00,
 * both against fixed answers and against the C library's zoneinfo. The fixture places the
 * controller in Riyadh at 23:30 after all of the day's prayers, starts its observers and plans the
 * refresh. The tests then move virtual, wall or monotonic time, or change inputs, and read the
 * planned date, the events sent to the host and the pending timers.
 */
#include "ReminderTestSupport.h"

#include "async/ManualExecutor.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerLifecycleController.h"
#include "support/SystemLocalTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace zelmor {
namespace {

using Event = PrayerReminderEvent;

// Converts local wall-clock components in a named zone to an instant; both value() calls assume a
// known zone and an existing local time.
double local(const char* zone, DateComponents components)
{
    return Calendar::gregorian(TimeZone::named(zone).value()).date(components).value();
}

TEST(PrayerLifecycleController, NextDayStart)
{
    struct Case {
        const char* zone;
        DateComponents now;
        DateComponents expected;  // in the same zone
    };
    // An instant already at midnight moves a whole day on, as the second Riyadh row shows.
    const Case cases[] = {
        {"Asia/Riyadh", {2025, 3, 10, 23, 30, 0}, {2025, 3, 11, 0, 0, 0}},
        {"Asia/Riyadh", {2025, 3, 11, 0, 0, 0}, {2025, 3, 12, 0, 0, 0}},
        {"America/New_York", {2025, 3, 9, 20, 0, 0}, {2025, 3, 10, 0, 0, 0}},
        {"America/New_York", {2025, 11, 2, 20, 0, 0}, {2025, 11, 3, 0, 0, 0}},
        // Days that begin at 01:00, their midnight skipped.
        {"America/Santiago", {2025, 9, 6, 12, 0, 0}, {2025, 9, 7, 1, 0, 0}},
        {"America/Santiago", {2025, 9, 7, 12, 0, 0}, {2025, 9, 8, 0, 0, 0}},
        {"America/Havana", {2025, 3, 9, 12, 0, 0}, {2025, 3, 10, 0, 0, 0}},
        {"Asia/Beirut", {2025, 3, 30, 12, 0, 0}, {2025, 3, 31, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.now.month << "-" << c.now.day);
        EXPECT_EQ(PrayerLifecycleController::nextDayStart(local(c.zone, c.now), TimeZone::named(c.zone).value()),
                  local(c.zone, c.expected));
    }
    // 9 March 2025 in New York lasts 23 hours, so from 20:00 the next day starts 23 h after this
    // day's start, not 24.
    const double newYorkSpring = local("America/New_York", {2025, 3, 9, 0, 0, 0});
    EXPECT_EQ(PrayerLifecycleController::nextDayStart(newYorkSpring + 20 * 3600, TimeZone::named("America/New_York").value()),
              newYorkSpring + 23 * 3600);
}

// The refresh after midnight on the days the clock changes, checked against the C library's
// reading of the system's zoneinfo (Santiago's and Beirut's changes fall at midnight).
TEST(PrayerLifecycleController, NextDayStartOnDaylightSavingDaysFollowsTheZoneinfo)
{
    const std::pair<const char*, DateComponents> cases[] = {
        {"America/New_York", {2026, 3, 7, 20, 0, 0}}, {"America/New_York", {2026, 3, 8, 20, 0, 0}},
        {"America/New_York", {2026, 10, 31, 20, 0, 0}}, {"America/New_York", {2026, 11, 1, 20, 0, 0}},
        {"America/Santiago", {2026, 4, 4, 12, 0, 0}}, {"America/Santiago", {2026, 9, 5, 12, 0, 0}},
        {"Asia/Beirut", {2026, 3, 28, 12, 0, 0}},     {"Asia/Beirut", {2026, 10, 24, 12, 0, 0}},
    };
    for (const auto& [zone, now] : cases) {
        SCOPED_TRACE(testing::Message() << zone << " " << now.month << "-" << now.day);
        const test::SystemLocalTime system(zone);
        const double instant = local(zone, now);
        // Noon of the next day, whatever the length of this one, then back to where that day begins.
        const std::int64_t nextNoon = test::SystemLocalTime::dayStart(static_cast<std::int64_t>(instant)) + 36 * 3600;
        EXPECT_EQ(PrayerLifecycleController::nextDayStart(instant, TimeZone::named(zone).value()),
                  test::SystemLocalTime::dayStart(nextNoon));
    }
}

struct LifecycleTest : testing::Test {
    const TimeZone riyadh = TimeZone::named("Asia/Riyadh").value();
    const double now = local("Asia/Riyadh", {2025, 3, 10, 23, 30, 0});
    const double refreshAt = local("Asia/Riyadh", {2025, 3, 11, 0, 0, 1});
    ManualExecutor executor{now};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    FakeReminderHost host{executor, settings};
    AppClock clock{executor, executor, true};
    SystemEvents events;
    std::shared_ptr<PrayerLifecycleController> controller =
        std::make_shared<PrayerLifecycleController>(executor, host, clock, events);

    void SetUp() override
    {
        host.timeZone.set(riyadh);
        // Prayer instants run from 9 hours to 1 second before now, so every prayer of this
        // schedule has passed at 23:30.
        host.schedule.set(scheduleOf(now - 9 * 3600, now - 8 * 3600, now - 4 * 3600, now - 3 * 3600, now - 2 * 3600, now - 1));
        executor.runUntilIdle();
        controller->startWakeObserver();
        controller->startActivationObserver();
        controller->beginObservingRefreshInputs();
        controller->scheduleNextDayRefresh();
        executor.runUntilIdle();
    }
    void TearDown() override { controller->stop(); }
};

TEST_F(LifecycleTest, RefreshesOneSecondAfterLocalMidnight)
{
    // The plan is one second after local midnight: 1800 s reach 00:00:00 with nothing sent, and
    // one more second sends the refresh and clears the plan.
    EXPECT_EQ(controller->scheduledPrayerRefreshDate(), refreshAt);
    executor.advance(1800);
    EXPECT_TRUE(host.sent.empty());
    executor.advance(1);
    EXPECT_EQ(host.sent, (std::vector<Event>{Event::scheduledPrayerRefresh}));
    EXPECT_FALSE(controller->scheduledPrayerRefreshDate());
}

TEST_F(LifecycleTest, OnboardingOrNoScheduleCancelsThePlan)
{
    // Onboarding and an absent schedule each clear the plan; after two days nothing has been sent
    // and no timer is pending.
    host.onboarding.set(true);
    executor.runUntilIdle();
    EXPECT_FALSE(controller->scheduledPrayerRefreshDate());
    host.onboarding.set(false);
    host.schedule.set(std::nullopt);
    executor.runUntilIdle();
    EXPECT_FALSE(controller->scheduledPrayerRefreshDate());
    executor.advance(2 * 86'400);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST_F(LifecycleTest, PausedClockSendsNothingAndResumingPlansAgain)
{
    clock.setRate(AppClock::Rate::choices()[0]);
    executor.runUntilIdle();
    executor.advance(3600);
    EXPECT_TRUE(host.sent.empty());
    // Resuming restarts virtual time at 23:30, so 1801 real seconds reach 00:00:01.
    clock.setRate(AppClock::Rate::choices()[1]);  // virtual 23:30 again
    executor.runUntilIdle();
    executor.advance(1801);
    EXPECT_EQ(host.sent, (std::vector<Event>{Event::scheduledPrayerRefresh}));
}

TEST_F(LifecycleTest, TimeMovedPastMidnightTargetsTheNextOne)
{
    // The skipped refresh is not sent; the plan moves to the next midnight with one timer.
    clock.jump(local("Asia/Riyadh", {2025, 3, 11, 10, 0, 0}));
    executor.runUntilIdle();
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(controller->scheduledPrayerRefreshDate(), local("Asia/Riyadh", {2025, 3, 12, 0, 0, 1}));
    EXPECT_EQ(executor.pendingTimerCount(), 1u);
}

// The wall clock moved while the application runs, monotonic time going on as usual.
TEST_F(LifecycleTest, AClockMovedPastMidnightTargetsTheNextOne)
{
    // Only the wall clock moves here; after realClockMoved the plan targets the next midnight, and
    // 1801 s no longer send anything.
    executor.setWallTime(local("Asia/Riyadh", {2025, 3, 11, 10, 0, 0}));
    clock.realClockMoved();
    executor.runUntilIdle();
    EXPECT_EQ(controller->scheduledPrayerRefreshDate(), local("Asia/Riyadh", {2025, 3, 12, 0, 0, 1}));
    EXPECT_EQ(executor.pendingTimerCount(), 1u);
    executor.advance(1801);
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(LifecycleTest, AClockSetBackRefreshesAfterTheMidnightStillToCome)
{
    // Setting the clock back to 22:30 keeps 00:00:01 as the plan, so 1801 s reach only 23:00:01
    // and another 3600 s are needed.
    executor.setWallTime(now - 3600);
    clock.realClockMoved();
    executor.runUntilIdle();
    EXPECT_EQ(controller->scheduledPrayerRefreshDate(), refreshAt);
    executor.advance(1801);
    EXPECT_TRUE(host.sent.empty());
    executor.advance(3600);
    EXPECT_EQ(host.sent, (std::vector<Event>{Event::scheduledPrayerRefresh}));
}

TEST_F(LifecycleTest, AMomentPassedBeforeTheTaskRunsStillRefreshes)
{
    controller->cancelScheduledRefresh();
    controller->scheduleNextDayRefresh();
    // The wall time passes the planned moment before the new task first runs, and the refresh is
    // still sent.
    executor.setWallTime(refreshAt + 5);  // before the new task's first turn
    executor.runUntilIdle();
    EXPECT_EQ(host.sent, (std::vector<Event>{Event::scheduledPrayerRefresh}));
}

TEST_F(LifecycleTest, WakeAndActivationReachTheViewModelAndLeaveThePlan)
{
    events.wake();
    events.activate();
    executor.runUntilIdle();
    // Both events reach the host in the order they happened, and neither changes the planned date.
    EXPECT_EQ(host.sent, (std::vector<Event>{Event::systemDidWake, Event::appDidBecomeActive}));
    EXPECT_EQ(controller->scheduledPrayerRefreshDate(), refreshAt);
}

TEST_F(LifecycleTest, ManyReplansKeepOneTimer)
{
    for (int i = 0; i < 20; ++i) {
        // An update that changes nothing still causes a re-plan; twenty of them leave one pending
        // timer.
        host.schedule.update([](auto&) {});
        executor.runUntilIdle();
    }
    EXPECT_EQ(executor.pendingTimerCount(), 1u);
}

TEST_F(LifecycleTest, AfterStopNothingIsSent)
{
    controller->stop();
    events.wake();
    events.activate();
    host.schedule.update([](auto&) {});
    executor.advance(2 * 86'400);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_FALSE(controller->scheduledPrayerRefreshDate());
}

}  // namespace
}  // namespace zelmor
