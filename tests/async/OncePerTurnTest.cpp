/*
 * Tests for OncePerTurn, which merges every request made in one turn into a single run of its
 * action on a later executor turn. A run that is still pending is dropped when the OncePerTurn
 * object is destroyed.
 */
#include "async/ManualExecutor.h"
#include "async/OncePerTurn.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelmor;

TEST(OncePerTurn, RequestsOfOneTurnRunTheActionOnceOnALaterTurn)
{
    ManualExecutor executor;
    int runs = 0;
    OncePerTurn action(executor, [&] { ++runs; });
    action.request();
    // Repeating the request in the same turn adds nothing: the next turn runs the action once.
    action.request();
    EXPECT_EQ(runs, 0);
    executor.runUntilIdle();
    EXPECT_EQ(runs, 1);
    action.request();
    executor.runUntilIdle();
    EXPECT_EQ(runs, 2) << "a later turn's request runs again";
}

TEST(OncePerTurn, APendingRequestDiesWithItsOwner)
{
    ManualExecutor executor;
    int runs = 0;
    auto action = std::make_unique<OncePerTurn>(executor, [&] { ++runs; });
    action->request();
    // Destroying the object while a run is queued means the action never runs.
    action.reset();
    executor.runUntilIdle();
    EXPECT_EQ(runs, 0);
}
