/*
 * Tests NotchStateObserver, which reports a change of an Observed state as an (old, current) pair
 * on the executor's next turn, not at the write. All writes within one turn become at most one
 * report, measured from the last reported state, so a round trip or an equal write reports
 * nothing. stop() drops a pending report, start() reads the current state afresh and does nothing
 * while already observing, and destroying the observer drops its pending report.
 */
#include "async/ManualExecutor.h"
#include "notch/NotchStateObserver.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zelmor;

namespace {

using Report = std::pair<NotchState, NotchState>;

struct NotchStateObserverTest : ::testing::Test {
    ManualExecutor executor;
    Observed<NotchState> state{executor, NotchState::idle};
    std::vector<Report> reports;
    // Declared after reports and state, which the lambda and the observer use, so both already
    // exist when the observer is built.
    NotchStateObserver observer{state, [this](NotchState old, NotchState current) { reports.emplace_back(old, current); }};
};

TEST_F(NotchStateObserverTest, ChangesWithinOneTurnAreOneReportFromTheLastReportedState)
{
    const struct {
        const char* name;
        std::vector<NotchState> writes;
        std::vector<Report> expected;
    } cases[] = {
        {"idle, hover, expanded", {NotchState::hover, NotchState::expanded}, {{NotchState::idle, NotchState::expanded}}},
        {"a round trip", {NotchState::hover, NotchState::idle}, {}},
        {"an equal write", {NotchState::idle}, {}},
        {"one change", {NotchState::onboarding}, {{NotchState::idle, NotchState::onboarding}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to idle and draining before start() makes every case start from idle; reports
        // left over from the previous case are then cleared.
        state.set(NotchState::idle);
        executor.runUntilIdle();
        observer.start();
        reports.clear();
        for (auto write : c.writes)
            state.set(write);
        EXPECT_TRUE(reports.empty()) << "reported a turn later";
        executor.runUntilIdle();
        EXPECT_EQ(reports, c.expected);
        observer.stop();
    }
}

TEST_F(NotchStateObserverTest, SuccessiveTurnsReportFromTheLastReport)
{
    observer.start();
    state.set(NotchState::hover);
    executor.runUntilIdle();
    state.set(NotchState::expanded);
    executor.runUntilIdle();
    EXPECT_EQ(reports, (std::vector<Report>{{NotchState::idle, NotchState::hover}, {NotchState::hover, NotchState::expanded}}));
}

TEST_F(NotchStateObserverTest, AStopDropsAPendingReportAndAStartReadsTheStateAfresh)
{
    observer.start();
    state.set(NotchState::hover);
    observer.stop();
    executor.runUntilIdle();
    EXPECT_TRUE(reports.empty());

    state.set(NotchState::expanded);
    executor.runUntilIdle();
    observer.start();  // reads expanded
    observer.start();  // does nothing while observing
    state.set(NotchState::idle);
    executor.runUntilIdle();
    EXPECT_EQ(reports, (std::vector<Report>{{NotchState::expanded, NotchState::idle}}));
}

TEST_F(NotchStateObserverTest, NothingIsReportedAfterDestruction)
{
    {
        // The write is still pending on the executor when this observer goes out of scope, so
        // draining afterwards must deliver nothing.
        NotchStateObserver shortLived{state, [this](NotchState old, NotchState current) { reports.emplace_back(old, current); }};
        shortLived.start();
        state.set(NotchState::hover);
    }
    executor.runUntilIdle();
    EXPECT_TRUE(reports.empty());
}

}  // namespace
