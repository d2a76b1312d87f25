/*
 * Tests for Observed<T>. A write takes effect at once, but the notification is queued on the
 * executor. Writes made in one turn are merged into a single observer call that carries the value
 * current when the call runs. Each observe call returns a Subscription, and notifications reach
 * the observer only while that Subscription exists.
 */
#include "async/ManualExecutor.h"
#include "async/Observed.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

TEST(Observed, WritesOfOneTurnNotifyOnceWithTheFinalValue)
{
    ManualExecutor executor;
    Observed<int> field(executor, 0);
    std::vector<int> seen;
    auto subscription = field.observe([&](const int& v) { seen.push_back(v); });

    field.set(1);
    field.set(2);
    // 0 is set to 1, then to 2, then 40 is added, giving 42. Observers see only that final value,
    // in a single call.
    field.update([](int& v) { v += 40; });
    EXPECT_TRUE(seen.empty()) << "observers run on a later turn";
    EXPECT_EQ(field.get(), 42);
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{42}));
}

TEST(Observed, EqualWriteStillNotifies)
{
    ManualExecutor executor;
    Observed<int> field(executor, 7);
    int calls = 0;
    auto subscription = field.observe([&](const int&) { ++calls; });
    // No equality check is made: writing the same value 7 still queues a notification on each
    // turn.
    field.set(7);
    executor.runUntilIdle();
    field.set(7);
    executor.runUntilIdle();
    EXPECT_EQ(calls, 2);
}

TEST(Observed, DroppedSubscriptionStopsNotifications)
{
    ManualExecutor executor;
    Observed<int> field(executor, 0);
    int calls = 0;
    {
        auto subscription = field.observe([&](const int&) { ++calls; });
        // The Subscription goes out of scope before the queued notification runs, so the observer
        // is never called.
        field.set(1);
    }
    executor.runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST(Observed, ObserverMayUnsubscribeAnotherDuringNotification)
{
    ManualExecutor executor;
    Observed<int> field(executor, 0);
    Subscription second;
    int firstCalls = 0, secondCalls = 0;
    auto first = field.observe([&](const int&) {
        ++firstCalls;
        // The first observer subscribed first, so it runs first. It drops the second observer
        // before the second's turn in the same notification pass.
        second.reset();
    });
    second = field.observe([&](const int&) { ++secondCalls; });
    field.set(1);
    executor.runUntilIdle();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(Observed, FieldDestroyedBeforeTheTurnIsSafe)
{
    ManualExecutor executor;
    int calls = 0;
    {
        Observed<int> field(executor, 0);
        auto subscription = field.observe([&](const int&) { ++calls; });
        // The field is destroyed while its notification is still queued. The later run must not
        // call the observer.
        field.set(1);
    }
    executor.runUntilIdle();
    EXPECT_EQ(calls, 0);
}
