/*
 * Tests for ScopedTimer, an owning wrapper built from the TimerHandle that postAfter returns.
 * Destroying it, or assigning another timer to it, cancels the timer it holds. Moving it hands the
 * timer on without cancelling, and it may outlive its executor. The fixture arms named timers on a
 * ManualExecutor and records the names that fire.
 */
#include "async/ManualExecutor.h"
#include "async/ScopedTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace zelmor;

namespace {

struct ScopedTimerTest : ::testing::Test {
    ManualExecutor executor;
    std::vector<std::string> fired;

    TimerHandle arm(double seconds, std::string name)
    {
        // The callback captures the fixture pointer and a copy of the name. The fixture outlives
        // every advance in these tests.
        return executor.postAfter(seconds, [this, name] { fired.push_back(name); });
    }
};

}  // namespace

TEST_F(ScopedTimerTest, DestroyingItCancelsTheTimerItHolds)
{
    {
        ScopedTimer timer = arm(1, "held");
        EXPECT_TRUE(timer.isArmed());
    }
    executor.advance(2);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(executor.pendingTimerCount(), 0u) << "the executor lets the cancelled timer go";
}

TEST_F(ScopedTimerTest, AnotherTimerReplacesAndCancelsTheOneHeld)
{
    ScopedTimer timer = arm(1, "first");
    // Assigning a new timer cancels "first". Moving other in cancels "second", and the moved-from
    // other no longer cancels "third" when it is destroyed, so only "third" fires.
    timer = arm(2, "second");
    ScopedTimer other = arm(3, "third");
    timer = std::move(other);
    executor.advance(5);
    EXPECT_EQ(fired, (std::vector<std::string>{"third"}));
}

TEST_F(ScopedTimerTest, MovingHandsTheTimerOnWithoutCancellingIt)
{
    auto first = std::make_unique<ScopedTimer>(arm(1, "moved"));
    ScopedTimer second = std::move(*first);
    // Destroying the moved-from wrapper must leave the moved timer armed.
    first.reset();
    EXPECT_TRUE(second.isArmed());
    executor.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"moved"}));
    // A timer that has fired reports itself as no longer armed.
    EXPECT_FALSE(second.isArmed()) << "a timer that fired is no longer armed";
}

TEST_F(ScopedTimerTest, MovingOntoItselfKeepsTheTimer)
{
    ScopedTimer timer = arm(1, "kept");
    ScopedTimer& same = timer;
    // Move-assigning a wrapper to itself must not cancel the timer it holds.
    timer = std::move(same);
    EXPECT_TRUE(timer.isArmed());
    executor.advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"kept"}));
}

TEST_F(ScopedTimerTest, CancelStopsTheCallbackAndLeavesItEmpty)
{
    ScopedTimer timer = arm(1, "cancelled");
    timer.cancel();
    EXPECT_FALSE(timer.isArmed());
    // The wrapper is already empty after the first cancel, so this call has nothing to do.
    timer.cancel();  // an empty one: nothing to do
    executor.advance(2);
    EXPECT_TRUE(fired.empty());
}

TEST(ScopedTimer, MayOutliveItsExecutor)
{
    ScopedTimer timer;
    {
        ManualExecutor executor;
        // The executor is destroyed while this timer is still pending, and the FAIL in the
        // callback proves the callback is never called.
        timer = executor.postAfter(1, [] { FAIL() << "never runs"; });
    }
    timer.cancel();  // must not reach into the executor that is gone
    EXPECT_FALSE(timer.isArmed());
}
