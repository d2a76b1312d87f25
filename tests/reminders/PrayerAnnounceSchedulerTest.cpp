/*
 * Tests PrayerAnnounceScheduler against a fake host holding today's and tomorrow's schedules, with
 * an AppClock and SystemEvents on one ManualExecutor. nextTarget is checked as a function of a
 * time, the stored sticky setting and the schedules. The other tests let time run and compare what
 * onAnnounce recorded, what is armed and how many timers are pending. SetUp installs the schedules
 * before the callback, then starts, observes and arms from 09:00 UTC.
 */
#include "ReminderTestSupport.h"

#include "async/ManualExecutor.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerAnnounceScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace zelmor {

// Lets gtest print a Target in failure messages as its kind, flavour kind and minutes, and its
// whole-second date.
void PrintTo(const PrayerAnnounceScheduler::Target& target, std::ostream* out)
{
    *out << rawValue(target.kind) << " flavour " << static_cast<int>(target.flavor.kind()) << "/"
         << target.flavor.minutes() << " at " << static_cast<std::int64_t>(target.date);
}

namespace {

using Kind = PrayerInfo::Kind;
using Flavor = PrayerAnnouncementFlavor;
using Target = PrayerAnnounceScheduler::Target;

// 10 March 2025 in UTC, hours from midnight.
double at(double hours, int day = 10)
{
    // Midnight UTC of the given March 2025 day plus fractional hours, so at(12.25) is 12:15.
    return Calendar::gregorian(TimeZone::utc()).date({2025, 3, day, 0, 0, 0}).value() + hours * 3600;
}

DailyPrayerSchedule day(int d, double asrHours = 15.75)
{
    // Instants in the order scheduleOf takes them: 05:00, 06:30, 12:30, the Asr hour (15:45 by
    // default), 18:00 and 19:30, which the cases read as Fajr, Sunrise, Dhuhr, Asr, Maghrib and
    // Isha.
    return scheduleOf(at(5, d), at(6.5, d), at(12.5, d), at(asrHours, d), at(18, d), at(19.5, d));
}

struct AnnounceTest : testing::Test {
    ManualExecutor executor{at(9)};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    FakeReminderHost host{executor, settings};
    AppClock clock{executor, executor, true};
    SystemEvents events;
    std::shared_ptr<PrayerAnnounceScheduler> scheduler =
        std::make_shared<PrayerAnnounceScheduler>(executor, host, clock, events);
    std::vector<Target> announced;

    void SetUp() override
    {
        host.schedule.set(day(10));
        host.nextSchedule.set(day(11));
        executor.runUntilIdle();
        scheduler->onAnnounce = [this](Kind kind, Flavor flavor) { announced.push_back({clock.now(), kind, flavor}); };
        scheduler->start();
        scheduler->beginObserving();
        scheduler->rearm();
        executor.runUntilIdle();
    }
    void TearDown() override { scheduler->stop(); }
};

TEST_F(AnnounceTest, NextTarget)
{
    struct Case {
        const char* name;
        double now;
        std::optional<Target> expected;
        std::optional<bool> sticky = std::nullopt;
        bool tomorrow = true;
        double asrHours = 15.75;
    };
    // The rows place the common reminder 15 minutes before a prayer and Maghrib's 25 minutes
    // before. The sticky reminder comes 300 s before the start and is on when the setting is
    // absent. A target exactly at now is skipped, so 12:15 yields the 12:25 sticky. With Asr at
    // 12:45, its 12:30 reminder ties with Dhuhr's start, and Dhuhr wins.
    const Case cases[] = {
        {"Dhuhr reminder", at(12), Target{at(12.25), Kind::dhuhr, Flavor::reminder(15)}},
        {"reminder's instant itself", at(12.25), Target{at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()}},
        {"sticky's instant itself", at(12.5) - 300, Target{at(12.5), Kind::dhuhr, Flavor::prayerStart()}},
        {"Maghrib 25 minutes ahead", at(17), Target{at(17) + 35 * 60, Kind::maghrib, Flavor::reminder(25)}},
        {"sticky stored off", at(12.25), Target{at(12.5), Kind::dhuhr, Flavor::prayerStart()}, false},
        {"sticky stored on", at(12.25), Target{at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()}, true},
        {"after Isha", at(20), Target{at(5, 11) - 900, Kind::fajr, Flavor::reminder(15)}},
        {"after Isha without tomorrow", at(20), std::nullopt, std::nullopt, false},
        {"Sunrise never", at(5), Target{at(12.25), Kind::dhuhr, Flavor::reminder(15)}},
        {"equal instants: earlier prayer first", at(12.5) - 60, Target{at(12.5), Kind::dhuhr, Flavor::prayerStart()},
         std::nullopt, true, 12.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the key, rather than writing false, tests the default for an unset sticky
        // setting.
        if (c.sticky)
            settings.setStickyReminderEnabled(*c.sticky);
        else
            defaults.removeValue(SettingsKey::stickyReminderEnabled);
        host.schedule.set(day(10, c.asrHours));
        host.nextSchedule.set(c.tomorrow ? std::optional(day(11)) : std::nullopt);
        EXPECT_EQ(scheduler->nextTarget(c.now), c.expected);
    }
}

TEST_F(AnnounceTest, AnnouncesEachMomentOnceAndKeepsOneTimer)
{
    // Four hours from 09:00 to 13:00 pass the three Dhuhr moments, 12:15, 12:25 and 12:30, and
    // leave the 15:30 Asr reminder armed.
    executor.advance((at(13) - at(9)));
    const std::vector<Target> expected = {
        {at(12.25), Kind::dhuhr, Flavor::reminder(15)},
        {at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()},
        {at(12.5), Kind::dhuhr, Flavor::prayerStart()},
    };
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(scheduler->armedTarget(), (Target{at(15.5), Kind::asr, Flavor::reminder(15)}));
    EXPECT_EQ(executor.pendingTimerCount(), 1u);

    // Each schedule write and wake re-plans; a single pending timer shows that each new task
    // replaces the old one.
    for (int i = 0; i < 20; ++i) {  // every write re-arms with a fresh task
        host.schedule.set(day(10));
        events.wake();
        executor.runUntilIdle();
    }
    EXPECT_EQ(executor.pendingTimerCount(), 1u);
    executor.advance(at(15.5) - at(13));
    EXPECT_EQ(announced.back(), (Target{at(15.5), Kind::asr, Flavor::reminder(15)}));
}

TEST_F(AnnounceTest, PausedClockFiresNothingUntilResumed)
{
    // choices()[0] pauses the virtual clock, so five real hours announce nothing and leave no
    // pending timer.
    clock.setRate(AppClock::Rate::choices()[0]);
    executor.runUntilIdle();
    executor.advance(at(14) - at(9));
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);

    clock.setRate(AppClock::Rate::choices()[1]);  // virtual time resumes at 09:00
    executor.runUntilIdle();
    executor.advance(at(12.25) - at(9));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].flavor, Flavor::reminder(15));
}

TEST_F(AnnounceTest, MovingTimePastAMomentSkipsIt)
{
    // Jumping to 12:24 passes 12:15 without announcing it; 0.1 h later it is 12:30, which covers
    // the 12:25 sticky and the start.
    clock.jump(at(12.4));
    executor.runUntilIdle();
    EXPECT_EQ(scheduler->armedTarget(), (Target{at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()}));
    executor.advance(0.1 * 3600);
    EXPECT_EQ(announced, (std::vector<Target>{{at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()},
                                              {at(12.5), Kind::dhuhr, Flavor::prayerStart()}}));
}

TEST_F(AnnounceTest, WakeRearmsWithAFreshDelay)
{
    // Asleep for an hour: monotonic time stood still while the wall clock moved on.
    executor.setWallTime(at(12.2));
    events.wake();
    executor.runUntilIdle();
    // The wall clock reaches 12:12 with no monotonic time passing; a 3-minute advance reaches
    // 12:15 only if the delay is measured from the new wall time.
    executor.advance(0.05 * 3600);
    EXPECT_EQ(announced, (std::vector<Target>{{at(12.25), Kind::dhuhr, Flavor::reminder(15)}}));
}

TEST_F(AnnounceTest, FiringWithoutACallbackStillRearms)
{
    scheduler->onAnnounce = nullptr;
    executor.advance(at(12.3) - at(9));
    // With no callback, the 12:15 firing still moves the armed target on to the 12:25 sticky.
    EXPECT_EQ(scheduler->armedTarget(), (Target{at(12.5) - 300, Kind::dhuhr, Flavor::stickyReminder()}));
}

TEST_F(AnnounceTest, AfterStopNothingIsArmed)
{
    scheduler->stop();
    host.schedule.set(day(10));
    events.wake();
    executor.advance(at(23) - at(9));
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(scheduler->armedTarget());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace zelmor
