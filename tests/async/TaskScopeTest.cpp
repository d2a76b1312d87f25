/*
 * Tests for TaskScope, which spawns tasks on an executor and tracks them whether or not their
 * handles are kept. Destroying the scope cancels every task still running, including tasks spawned
 * into it by a cancellation hook during that teardown. Ended tasks are let go so the tracked set
 * does not grow. The helpers are a sleeper that logs how it ended, an immediate answer, a task
 * whose completion is discarded, and a task whose cancel hook spawns into the scope.
 */
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/Sleep.h"
#include "async/TaskScope.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zelmor;

namespace {

Task<> sleepAndRecord(double seconds, std::vector<std::string>* log)
{
    // The CancellationError thrown by sleepFor is caught here, so a cancelled sleeper ends
    // normally after logging "cancelled".
    try {
        co_await sleepFor(seconds);
        log->push_back("woke");
    } catch (const CancellationError&) {
        log->push_back("cancelled");
    }
}

Task<int> answer(int value)
{
    co_return value;
}

// Waits for a completion nobody keeps: nothing can resume it.
Task<> abandoned()
{
    // The Completion is discarded without being resolved, so nothing can ever resume this task.
    co_await suspendUntil<int>([](Completion<int>) {});
}

// Waits for a completion it leaves in `*pending`; cancelled, it starts a sleeper in `scope`.
Task<> spawnIntoWhenCancelled(TaskScope* scope, std::optional<Completion<int>>* pending,
                              std::vector<std::string>* log)
{
    co_await suspendUntil<int>([=](Completion<int> completion) {
        // This hook runs while the scope is being destroyed, and it spawns a 10-second sleeper
        // into that same scope.
        completion.onCancel([=] { (void)scope->spawn(sleepAndRecord(10, log)); });
        // Keeping a copy of the completion keeps the task suspended and cancellable, rather than
        // released as abandoned.
        pending->emplace(completion);
    });
}

}  // namespace

TEST(TaskScope, DestroyingItCancelsItsRunningTasksAlsoWhenTheirHandlesWereDropped)
{
    ManualExecutor executor;
    std::vector<std::string> log;
    auto scope = std::make_unique<TaskScope>(executor);
    const TaskHandle<> kept = scope->spawn(sleepAndRecord(10, &log));
    (void)scope->spawn(sleepAndRecord(10, &log));
    executor.runUntilIdle();

    scope.reset();
    // The cancelled sleeps resume and log on this later turn.
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled", "cancelled"}));
    EXPECT_TRUE(kept.isDone());
    // Both 10-second timers have been removed from the executor.
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST(TaskScope, ATaskSpawnedByACancellationHookWhileItGoesIsCancelledToo)
{
    ManualExecutor executor;
    std::vector<std::string> log;
    auto scope = std::make_unique<TaskScope>(executor);
    TaskScope* const going = scope.get();  // reset() clears the pointer before the scope goes
    std::optional<Completion<int>> pending;
    (void)scope->spawn(spawnIntoWhenCancelled(going, &pending, &log));
    executor.runUntilIdle();
    ASSERT_TRUE(pending);

    // Destroying the scope cancels the waiting task, whose hook spawns a sleeper into the scope.
    // That sleeper is cancelled as well and is the only task that logs.
    scope.reset();
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled"})) << "the late task never sleeps its ten seconds";
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST(TaskScope, TasksThatEndedAreNotTouchedAndHandlesWorkAsUsual)
{
    ManualExecutor executor;
    auto scope = std::make_unique<TaskScope>(executor);
    const TaskHandle<int> handle = scope->spawn(answer(42));
    executor.runUntilIdle();
    scope.reset();
    // The handle still yields its result after the scope is gone.
    EXPECT_EQ(handle.result(), 42);
    EXPECT_FALSE(handle.isCancelled()) << "a task that ended is not marked cancelled afterwards";
}

TEST(TaskScope, LetsEndedTasksGoSoItDoesNotGrow)
{
    ManualExecutor executor;
    std::vector<std::string> log;
    TaskScope scope(executor);
    (void)scope.spawn(sleepAndRecord(1000, &log));
    (void)scope.spawn(abandoned());
    // Each quick task ends on its own turn. The abandoned task is gone once its completion is
    // dropped, so only the sleeper and the 50th quick task are still counted.
    for (int i = 0; i < 50; ++i) {
        (void)scope.spawn(answer(i));
        executor.runUntilIdle();
    }
    EXPECT_EQ(scope.size(), 2u) << "the sleeper and the last quick task";
    EXPECT_TRUE(log.empty());
}
