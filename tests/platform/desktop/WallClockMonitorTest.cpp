#include "async/ManualExecutor.h"
#include "platform/desktop/WallClockMonitor.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zelmor;

namespace {

constexpr double start = 1'700'000'040;  // on a minute boundary

struct MonitorTest : testing::Test {
    ManualExecutor executor{start + 30};
    SystemEvents events;
    std::optional<WallClockMonitor> monitor{std::in_place, executor, executor, events};
    int moves = 0;
    Subscription counting = events.onClockMove([this] { ++moves; });

    void setWallClockBy(double seconds) { executor.setWallTime(executor.now() + seconds); }
};

}  // namespace

// Compared at the next minute boundary of the wall clock, 30 s after the start.
TEST(WallClockMonitor, AMoveEitherWayIsReportedAtTheMinuteAndDriftIsNot)
{
    struct Case {
        double by;
        bool reported;
    };
    for (auto [by, reported] : {Case{3 * 3600, true}, Case{-3600, true}, Case{-3, true}, Case{2.5, true},
                                Case{0.4, false}, Case{-1.9, false}}) {
        SCOPED_TRACE(by);
        ManualExecutor executor{start + 30};
        SystemEvents events;
        WallClockMonitor monitor{executor, executor, events};
        int moves = 0;
        auto counting = events.onClockMove([&] { ++moves; });
        executor.setWallTime(executor.now() + by);
        executor.advance(29.99);
        EXPECT_EQ(moves, 0);
        executor.advance(0.01);
        EXPECT_EQ(moves, reported ? 1 : 0);
    }
}

// What the kernel reports is checked at once; the next minute then finds nothing new.
TEST_F(MonitorTest, ACheckReportsAtOnceAndOnlyOnce)
{
    setWallClockBy(3 * 3600);
    monitor->check();
    EXPECT_EQ(moves, 1);
    monitor->check();
    executor.advance(120);
    EXPECT_EQ(moves, 1);
}

// The difference counts from the last move reported, as the listeners armed then: jitter to and
// fro never adds up, small steps the same way do.
TEST_F(MonitorTest, SmallStepsCountOnceTheyAddUpPastTheTolerance)
{
    for (double by : {1.5, -1.5, 1.5, -1.5}) {
        setWallClockBy(by);
        executor.advance(60);
    }
    EXPECT_EQ(moves, 0);
    setWallClockBy(1.5);
    executor.advance(60);
    EXPECT_EQ(moves, 0);
    setWallClockBy(1.5);
    executor.advance(60);
    EXPECT_EQ(moves, 1);
}

// Monotonic time stood still while the computer slept.
TEST_F(MonitorTest, AWakeAfterASleepIsAMove)
{
    events.wake();
    EXPECT_EQ(moves, 0);
    setWallClockBy(600);
    events.wake();
    EXPECT_EQ(moves, 1);
}

TEST_F(MonitorTest, GoneItReportsNothingAndLeavesNoTimer)
{
    EXPECT_EQ(executor.pendingTimerCount(), 1u);
    monitor.reset();
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
    setWallClockBy(3600);
    events.wake();
    executor.advance(120);
    EXPECT_EQ(moves, 0);
}

TEST(SystemEventsClockMove, EveryListenerHearsUntilItsSubscriptionEnds)
{
    SystemEvents events;
    int moves = 0;
    auto first = events.onClockMove([&] { ++moves; });
    std::optional<Subscription> second = events.onClockMove([&] { moves += 10; });
    events.clockMoved();
    second.reset();
    events.clockMoved();
    events.wake();
    EXPECT_EQ(moves, 12);
}
