/*
 * Checks that the no-op notification scheduler accepts a reschedule with an empty list and then
 * refuses authorization. Also checks how announcement flavors compare and what lead time each one
 * reports.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "reminders/PrayerAnnouncementFlavor.h"
#include "reminders/PrayerNotificationScheduling.h"

#include <gtest/gtest.h>

using namespace zelmor;

TEST(NoopPrayerNotificationScheduler, IsNeverGrantedPermission)
{
    ManualExecutor executor;
    NoopPrayerNotificationScheduler scheduler;
    scheduler.reschedule({}, TimeZone::utc(), PrayerNotificationPreferences::defaults(), true, 0);
    // The request runs only when the manual executor is driven, so the handle is checked after
    // runUntilIdle and not straight after spawn.
    auto granted = spawn(executor, scheduler.requestAuthorization());
    executor.runUntilIdle();
    ASSERT_TRUE(granted.isDone());
    EXPECT_FALSE(granted.result());
}

TEST(PrayerAnnouncementFlavor, ComparesMinutesOnlyOfReminders)
{
    // Two reminders are equal exactly when their minutes match; the start and sticky flavors
    // differ from each other.
    EXPECT_EQ(PrayerAnnouncementFlavor::reminder(15), PrayerAnnouncementFlavor::reminder(15));
    EXPECT_NE(PrayerAnnouncementFlavor::reminder(15), PrayerAnnouncementFlavor::reminder(25));
    EXPECT_NE(PrayerAnnouncementFlavor::prayerStart(), PrayerAnnouncementFlavor::stickyReminder());
    // Lead time is minutes times sixty, so 25 minutes gives 1500 seconds; prayer start has none,
    // and the sticky reminder has a fixed 300.
    EXPECT_EQ(PrayerAnnouncementFlavor::reminder(25).leadSeconds(), 1500);
    EXPECT_EQ(PrayerAnnouncementFlavor::prayerStart().leadSeconds(), 0);
    EXPECT_EQ(PrayerAnnouncementFlavor::stickyReminder().leadSeconds(), 300);
}
