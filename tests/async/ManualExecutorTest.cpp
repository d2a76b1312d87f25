/*
 * Tests for ManualExecutor, which runs posted callbacks only when a test calls runUntilIdle or
 * advance and keeps a simulated monotonic clock that advance moves forward. Timers fire in
 * deadline order, and timers with the same deadline fire in the order they were armed. The wall
 * clock reported by now() is checked to follow the monotonic clock from a starting value, and
 * setWallTime moves it without shifting any timer deadline.
 */
#include "async/ManualExecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmor;

TEST(ManualExecutor, PostsRunInOrderOnlyWhenAsked)
{
    ManualExecutor executor;
    std::vector<int> order;
    executor.post([&] {
        order.push_back(1);
        // A post made from inside a running callback goes behind the posts already queued, so 3
        // comes after 2. The same runUntilIdle call still drains it.
        executor.post([&] { order.push_back(3); });
    });
    executor.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    executor.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualExecutor, TimersFireByDeadlineThenArmingOrderAtTheirDeadline)
{
    ManualExecutor executor(1000.0);
    std::vector<std::string> fired;
    auto record = [&](std::string name) {
        return [&, name] { fired.push_back(name + "@" + std::to_string(int(executor.monotonicNow()))); };
    };
    executor.postAfter(5, record("c"));
    executor.postAfter(2, record("a"));
    executor.postAfter(2, record("b"));
    // A negative delay makes the timer due at once: the first advance fires it with the clock
    // still at 0, which gives "now@0".
    executor.postAfter(-1, record("now"));

    // From 0 to 1, only "now" is due. Timer "a" and timer "b" are due at 2 and timer "c" is due at
    // 5.
    executor.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"now@0"}));
    // From 1 to 4, "a" and "b" fire with the clock set to their deadline of 2, in the order they
    // were armed. The clock then rests at 4, so now() is 1000 + 4.
    executor.advance(3);
    EXPECT_EQ(fired, (std::vector<std::string>{"now@0", "a@2", "b@2"}));
    EXPECT_DOUBLE_EQ(executor.monotonicNow(), 4);
    EXPECT_DOUBLE_EQ(executor.now(), 1004);
    executor.advance(10);
    // Timer "c" sees the clock at its own deadline of 5, not at the 14 that this advance reaches.
    EXPECT_EQ(fired.back(), "c@5");
}

TEST(ManualExecutor, TimerArmedByATimerFiresWithinTheSameAdvance)
{
    ManualExecutor executor;
    int fired = 0;
    // The inner timer is armed at time 1 with deadline 2. That deadline lies inside the advance to
    // 2, so the timer fires within the same call.
    executor.postAfter(1, [&] { executor.postAfter(1, [&] { ++fired; }); });
    executor.advance(2);
    EXPECT_EQ(fired, 1);
}

TEST(ManualExecutor, CancelledTimerNeverRuns)
{
    ManualExecutor executor;
    bool fired = false;
    auto handle = executor.postAfter(1, [&] { fired = true; });
    EXPECT_TRUE(handle.isArmed());
    handle.cancel();
    EXPECT_FALSE(handle.isArmed());
    executor.advance(5);
    EXPECT_FALSE(fired);
    // Cancelling also removes the timer from the executor's pending count.
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST(ManualExecutor, WallClockJumpsWithoutMovingTimers)
{
    ManualExecutor executor(100.0);
    bool fired = false;
    executor.postAfter(10, [&] { fired = true; });
    // The wall clock jumps to 5000 while the monotonic clock stays at 0. The timer therefore still
    // fires at monotonic 10, and after 9 seconds now() reads 5009.
    executor.setWallTime(5000);
    executor.advance(9);
    EXPECT_FALSE(fired);
    EXPECT_DOUBLE_EQ(executor.now(), 5009);
    executor.advance(1);
    EXPECT_TRUE(fired);
}
