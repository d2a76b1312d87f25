// Sequences that once broke the runtime: each must now end cleanly under the sanitizers.
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/Observed.h"
#include "async/Sleep.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace zelmor;

namespace {

using Saved = std::optional<Completion<int>>;

// Awaits an operation whose completion is kept in *saved, then sleeps.
Task<std::string> awaitThenSleep(Saved* saved, bool startThrows)
{
    std::string log;
    try {
        // suspendUntil hands the start function a Completion, and a copy of it is kept in *saved.
        // If start then throws, the await ends with that exception even though a copy of the
        // completion still exists.
        co_await suspendUntil<int>([saved, startThrows](Completion<int> completion) {
            *saved = completion;
            if (startThrows)
                throw std::runtime_error("start failed");
        });
        log += "resolved";
    } catch (const std::runtime_error& e) {
        log += e.what();
    }
    // The test checks that resolving the saved completion afterwards does not wake this later
    // sleep.
    co_await sleepFor(10);
    co_return log + ", slept";
}

// The unnamed shared_ptr parameter is only kept in the coroutine frame, so a weak_ptr to it shows
// when the frame is destroyed.
Task<int> awaitSaved(Saved* saved, std::shared_ptr<int> = {})
{
    co_return co_await suspendUntil<int>([saved](Completion<int> completion) { *saved = completion; });
}

// Holds on to its parameter so a test can tell when the frame is gone.
Task<> waitFor(TaskHandle<int> other, std::shared_ptr<int> marker)
{
    *marker = co_await other;
}

// The marker is both the value returned after 100 s and a way to tell when the frame is gone.
Task<int> sleepThenAnswer(std::shared_ptr<int> marker)
{
    co_await sleepFor(100);
    co_return *marker;
}

Task<> fail()
{
    // Sleeping for 0 seconds moves the throw to a later turn, after spawn has returned, so the
    // error is stored in a task whose result is never read.
    co_await sleepFor(0);
    throw std::runtime_error("nobody reads this");
}

}  // namespace

TEST(RuntimeFaults, StartThatThrowsAfterSavingItsCompletionEndsTheAwaitWithItsError)
{
    ManualExecutor executor;
    Saved saved;
    auto handle = spawn(executor, awaitThenSleep(&saved, true));
    executor.runUntilIdle();
    // The await this completion belonged to has already ended with the thrown error. The
    // resolution is ignored, and the task stays unfinished until its 10 s sleep ends.
    saved->resolve(1);  // must not wake the sleep that follows
    executor.runUntilIdle();
    EXPECT_FALSE(handle.isDone());
    executor.advance(10);
    // The catch recorded "start failed", and the sleep appended ", slept".
    EXPECT_EQ(handle.result(), "start failed, slept");
}

TEST(RuntimeFaults, ResolvingAfterTheExecutorIsGoneDoesNothing)
{
    Saved saved;
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = marker;
    {
        ManualExecutor executor;
        auto body = [](Saved* slot, std::shared_ptr<int>) -> Task<> { co_await awaitSaved(slot); };
        // The task frame now holds the only reference to the marker. The executor is destroyed
        // while the task waits on the saved completion.
        spawn(executor, body(&saved, std::move(marker)));
        executor.runUntilIdle();
        ASSERT_TRUE(saved);
    }
    // Resolving after the executor is gone must do nothing. Dropping the last copy of the
    // completion then destroys the frame, which expires watch.
    saved->resolve(5);
    saved.reset();
    EXPECT_TRUE(watch.expired()) << "the task is released with its last completion";
}

TEST(RuntimeFaults, EveryCancellationHookEndsWithItsOperation)
{
    ManualExecutor executor;
    Saved saved;
    std::vector<std::string> ran;
    auto handle = spawn(executor, awaitSaved(&saved));
    executor.runUntilIdle();
    saved->onCancel([&] { ran.push_back("a"); });
    saved->onCancel([&] { ran.push_back("b"); });
    // Resolving ends the operation, so the hooks a and b never run. A hook added after the end
    // never runs either, and a later cancel leaves the result at 3.
    saved->resolve(3);
    saved->onCancel([&] { ran.push_back("after the end"); });
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(handle.result(), 3);
}

TEST(RuntimeFaults, AThrowingHookIsReportedAndTheOthersStillRun)
{
    ManualExecutor executor;
    std::vector<std::string> errors;
    executor.setUnhandledErrorHandler([&](std::exception_ptr e) { errors.push_back(describeError(e)); });
    Saved saved;
    std::vector<std::string> ran;
    auto handle = spawn(executor, awaitSaved(&saved));
    executor.runUntilIdle();
    // This hook throws. The error goes to the handler as "hook failed" through describeError, and
    // the next hook still runs.
    saved->onCancel([] { throw std::runtime_error("hook failed"); });
    saved->onCancel([&] {
        ran.push_back("second");
        // Rejecting with CancellationError is what ends the awaiting task, so the result() call
        // below throws that error.
        saved->reject(std::make_exception_ptr(CancellationError()));
    });
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"hook failed"}));
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), CancellationError);
}

TEST(RuntimeFaults, AwaitingATaskThatCanNeverFinishLeaksNothing)
{
    // Two ways an awaited task can never finish: its only completion is dropped, or the executor
    // is destroyed during its 100 s sleep.
    const struct {
        const char* name;
        bool destroyExecutor;  // else: the awaited task's completion is dropped
    } cases[] = {{"completion dropped", false}, {"executor destroyed while it sleeps", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiterMarker = std::make_shared<int>(0);
        auto awaitedMarker = std::make_shared<int>(0);
        std::weak_ptr<int> waiterWatch = waiterMarker, awaitedWatch = awaitedMarker;
        {
            ManualExecutor executor;
            Saved saved;
            auto awaited = c.destroyExecutor ? spawn(executor, sleepThenAnswer(std::move(awaitedMarker)))
                                             : spawn(executor, awaitSaved(&saved, std::move(awaitedMarker)));
            spawn(executor, waitFor(std::move(awaited), std::move(waiterMarker)));
            executor.runUntilIdle();
            // In the drop case this releases the only completion of the awaited task. The waiter
            // is then released at once, before the executor goes.
            saved.reset();
            if (!c.destroyExecutor)
                EXPECT_TRUE(waiterWatch.expired()) << "the waiter goes with the task it waited for";
        }
        // In both cases, both frames are gone once the executor and the handles have left scope.
        EXPECT_TRUE(waiterWatch.expired());
        EXPECT_TRUE(awaitedWatch.expired());
    }
}

// The awaited task drops its completion before anyone waits for it: it can never finish, so a
// task that starts waiting for it afterwards is released as well, frame and all.
TEST(RuntimeFaults, AWaiterOfATaskAlreadyAbandonedIsReleased)
{
    const struct {
        const char* name;
        bool sameTurn;  // else: the awaited task is abandoned turns before the wait starts
    } cases[] = {{"abandoned on the turn the waiter starts", true}, {"abandoned earlier", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiterMarker = std::make_shared<int>(0);
        std::weak_ptr<int> waiterWatch = waiterMarker;
        ManualExecutor executor;
        Saved saved;
        auto awaited = spawn(executor, awaitSaved(&saved));
        executor.runUntilIdle();
        // Because task bodies start on a later turn, the same-turn case drops the completion
        // before the waiter has begun to await. The other case lets a full turn pass after the
        // drop before spawning the waiter.
        if (c.sameTurn) {
            spawn(executor, waitFor(awaited, std::move(waiterMarker)));
            saved.reset();
        } else {
            saved.reset();
            executor.runUntilIdle();
            spawn(executor, waitFor(awaited, std::move(waiterMarker)));
        }
        executor.runUntilIdle();
        EXPECT_TRUE(waiterWatch.expired()) << "the waiter goes with the task it waited for";
        // Being abandoned does not complete the awaited task.
        EXPECT_FALSE(awaited.isDone());
    }
}

TEST(RuntimeFaults, AHookHoldingItsOwnCompletionIsReleasedWithTheHandle)
{
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = marker;
    ManualExecutor executor;
    auto body = [](std::shared_ptr<int>) -> Task<int> {
        co_return co_await suspendUntil<int>([](Completion<int> completion) {
            // The hook holds a copy of its own completion, and the frame stays alive while the
            // handle exists. Dropping the handle at the end of the block must release the frame
            // all the same.
            completion.onCancel([completion]() mutable { completion.reject(std::make_exception_ptr(CancellationError())); });
        });
    };
    {
        auto handle = spawn(executor, body(std::move(marker)));
        executor.runUntilIdle();
        EXPECT_FALSE(watch.expired()) << "cancellable while a handle exists";
    }
    EXPECT_TRUE(watch.expired());
}

TEST(RuntimeFaults, AwaitingAnEmptyHandleThrows)
{
    ManualExecutor executor;
    // A default-constructed TaskHandle is empty. Awaiting it throws std::logic_error, which
    // reaches the caller through result().
    auto body = []() -> Task<> { co_await TaskHandle<int>(); };
    auto handle = spawn(executor, body());
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), std::logic_error);
}

TEST(RuntimeFaults, AWaiterWhoseHandleWasDroppedStillRunsWhenTheAwaitedTaskEnds)
{
    ManualExecutor executor;
    auto result = std::make_shared<int>(0);
    // The inner handle is moved into waitFor, and the outer handle is discarded at once. The
    // waiter still resumes with 42 after the 100 s sleep and the turn that follows.
    spawn(executor, waitFor(spawn(executor, sleepThenAnswer(std::make_shared<int>(42))), result));
    executor.advance(100);
    executor.runUntilIdle();
    EXPECT_EQ(*result, 42);
}

TEST(UnhandledErrors, ReachTheHandlerFromPostsTimersObserversAndUnreadTasks)
{
    ManualExecutor executor;
    std::vector<std::string> errors;
    executor.setUnhandledErrorHandler([&](std::exception_ptr e) { errors.push_back(describeError(e)); });
    std::vector<std::string> ran;

    // Errors are reported in the order they are met. The post comes first, then the observer
    // notification queued by set(1), then the fail() task after its 0 s sleep, and last the timer
    // at 1 s.
    executor.post([] { throw std::runtime_error("post"); });
    executor.post([&] { ran.push_back("next post"); });
    executor.postAfter(1, [] { throw std::runtime_error("timer"); });
    Observed<int> field(executor, 0);
    auto first = field.observe([](const int&) { throw std::runtime_error("observer"); });
    auto second = field.observe([&](const int&) { ran.push_back("second observer"); });
    field.set(1);
    spawn(executor, fail());
    auto cancelled = spawn(executor, sleepThenAnswer(std::make_shared<int>(0)));
    cancelled.cancel();
    // The cancelled task's handle is dropped unread, yet its CancellationError is not reported as
    // unhandled.
    cancelled = {};
    executor.advance(1);

    EXPECT_EQ(ran, (std::vector<std::string>{"next post", "second observer"}));
    EXPECT_EQ(errors, (std::vector<std::string>{"post", "observer", "nobody reads this", "timer"}))
        << "a cancelled task's CancellationError is not an unhandled error";
}

TEST(UnhandledErrors, WithoutAHandlerTheManualExecutorRethrowsFromTheRunThatMetThem)
{
    ManualExecutor executor;
    std::vector<std::string> ran;
    executor.post([] { throw std::runtime_error("post"); });
    executor.post([&] { ran.push_back("later"); });
    // Without a handler, the first error propagates out of runUntilIdle and stops that run before
    // "later". The second run then picks up the rest of the queue.
    EXPECT_THROW(executor.runUntilIdle(), std::runtime_error);
    EXPECT_TRUE(ran.empty());
    executor.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"later"})) << "the rest of the queue is kept";
}

#ifndef NDEBUG
TEST(RuntimeFaultsDeathTest, TimersFromAnotherThreadAreRefusedInDebugBuilds)
{
    // The threadsafe style starts a new copy of the test binary for the death test, since the
    // statement below creates a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ManualExecutor executor;
    // Arming a timer from a thread other than the executor's aborts with a message containing
    // "another thread". This check runs only when NDEBUG is not defined.
    EXPECT_DEATH(std::thread([&] { executor.postAfter(1, [] {}); }).join(), "another thread");
}
#endif
