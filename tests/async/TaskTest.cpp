/*
 * Tests for Task coroutines spawned on a ManualExecutor. Bodies start on a later turn, and
 * sleepFor waits on executor timers. TaskHandle::cancel makes a pending or later sleep throw
 * CancellationError. Awaiting a handle yields its value or rethrows, and errors pass through
 * nested awaits. The tests also cover how a suspendUntil completion resolves, rejects or runs its
 * cancel hooks. Frames are released when a completion is dropped, when the owner object is gone,
 * and when the executor is destroyed.
 */
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/Sleep.h"
#include "async/Task.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zelmor;

namespace {

Task<int> answerAfter(double seconds, int value)
{
    co_await sleepFor(seconds);
    co_return value;
}

Task<int> failing()
{
    // The 0 s sleep moves the throw to a later turn, so it becomes the task's stored error.
    co_await sleepFor(0);
    throw std::runtime_error("boom");
}

Task<> recordSleep(double seconds, std::vector<std::string>* log)
{
    // isCancelled() reports whether the running task has already been cancelled, which happens
    // when cancel comes before the body's first turn.
    log->push_back(isCancelled() ? "started cancelled" : "started");
    try {
        co_await sleepFor(seconds);
        log->push_back("woke");
    } catch (const CancellationError&) {
        log->push_back("sleep cancelled");
    }
}

}  // namespace

TEST(Task, BodyStartsOnALaterTurn)
{
    ManualExecutor executor;
    std::vector<std::string> log;
    auto handle = spawn(executor, recordSleep(1, &log));
    EXPECT_TRUE(log.empty());
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"started"}));
    executor.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"started", "woke"}));
    EXPECT_TRUE(handle.isDone());
}

TEST(Task, CancellationBeforeStartDuringSleepAndAfterCompletion)
{
    ManualExecutor executor;
    {
        std::vector<std::string> log;
        auto handle = spawn(executor, recordSleep(1, &log));
        // Cancelled before its first turn, the body still runs and sees isCancelled(). Its sleep
        // then throws at once, with no time passing.
        handle.cancel();
        executor.runUntilIdle();
        EXPECT_EQ(log, (std::vector<std::string>{"started cancelled", "sleep cancelled"}));
    }
    {
        std::vector<std::string> log;
        auto handle = spawn(executor, recordSleep(10, &log));
        executor.advance(3);
        handle.cancel();
        // cancel() does not resume the task itself; the CancellationError arrives on the next
        // turn.
        EXPECT_EQ(log.size(), 1u) << "the cancelled sleep resumes on a later turn";
        executor.runUntilIdle();
        EXPECT_EQ(log, (std::vector<std::string>{"started", "sleep cancelled"}));
        // The clock stays at 3 rather than 10, and the 10 s timer is removed.
        EXPECT_DOUBLE_EQ(executor.monotonicNow(), 3) << "ended early, not at its deadline";
        EXPECT_EQ(executor.pendingTimerCount(), 0u);
    }
    {
        std::vector<std::string> log;
        auto handle = spawn(executor, recordSleep(1, &log));
        executor.advance(1);
        // The task has already finished. cancel() still makes isCancelled() true, but the log
        // keeps "woke".
        handle.cancel();
        executor.runUntilIdle();
        EXPECT_EQ(log, (std::vector<std::string>{"started", "woke"}));
        EXPECT_TRUE(handle.isCancelled());
    }
}

TEST(Task, DroppingTheHandleDoesNotCancel)
{
    ManualExecutor executor;
    std::vector<std::string> log;
    // The returned handle is discarded, and the task runs to its end anyway.
    spawn(executor, recordSleep(1, &log));
    executor.advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"started", "woke"}));
}

TEST(Task, AwaitingAHandleYieldsItsValueOrRethrows)
{
    ManualExecutor executor;
    auto worker = spawn(executor, answerAfter(2, 42));
    auto broken = spawn(executor, failing());
    auto waiter = [](TaskHandle<int> ok, TaskHandle<int> bad) -> Task<std::string> {
        const int value = co_await ok;
        try {
            // Awaiting the failed task rethrows its runtime_error "boom".
            co_await bad;
        } catch (const std::runtime_error& e) {
            co_return std::to_string(value) + " " + e.what();
        }
        co_return "no error";
    };
    auto handle = spawn(executor, waiter(worker, broken));
    executor.advance(1);
    EXPECT_FALSE(handle.isDone());
    // Calling result() on a handle that has not finished throws std::logic_error.
    EXPECT_THROW(handle.result(), std::logic_error);
    // At 2 s the worker yields 42. The broken task failed long before, so the waiter ends with "42
    // boom".
    executor.advance(1);
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), "42 boom");
}

TEST(Task, ExceptionsTravelThroughNestedAwaits)
{
    ManualExecutor executor;
    auto outer = []() -> Task<int> {
        const int a = co_await answerAfter(1, 20);
        // failing() throws here, so a + b is never computed and the outer task stores the
        // runtime_error.
        const int b = co_await failing();
        co_return a + b;
    };
    auto handle = spawn(executor, outer());
    executor.advance(5);
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), std::runtime_error);
}

TEST(Task, CancellingCutsTheSleepOfANestedTask)
{
    ManualExecutor executor;
    auto outer = []() -> Task<int> { co_return co_await answerAfter(100, 1); };
    auto handle = spawn(executor, outer());
    executor.advance(1);
    // Cancelling the outer task reaches the sleep inside the nested answerAfter. Its
    // CancellationError then ends both tasks.
    handle.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), CancellationError);
}

TEST(Task, CompletionResumesWithValueErrorOrOnCancel)
{
    ManualExecutor executor;
    std::optional<Completion<int>> pending;
    bool aborted = false;
    auto body = [](std::optional<Completion<int>>* slot, bool* abortedFlag) -> Task<int> {
        co_return co_await suspendUntil<int>([slot, abortedFlag](Completion<int> completion) {
            // The hook reaches the completion through slot, which is filled right after this
            // registration and before any cancel can run.
            completion.onCancel([slot, abortedFlag] {
                *abortedFlag = true;
                slot->value().reject(std::make_exception_ptr(CancellationError()));
            });
            *slot = completion;
        });
    };

    auto resolved = spawn(executor, body(&pending, &aborted));
    executor.runUntilIdle();
    pending->resolve(5);
    // The first resolution wins, so the result stays 5.
    pending->resolve(6);  // a second answer is ignored
    executor.runUntilIdle();
    EXPECT_EQ(resolved.result(), 5);

    auto cancelled = spawn(executor, body(&pending, &aborted));
    executor.runUntilIdle();
    // Cancelling runs the hook, which rejects the completion with CancellationError.
    cancelled.cancel();
    executor.runUntilIdle();
    EXPECT_TRUE(aborted);
    EXPECT_THROW(cancelled.result(), CancellationError);
}

TEST(Task, DroppedCompletionReleasesTheTask)
{
    ManualExecutor executor;
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = marker;
    auto body = [](std::shared_ptr<int> keep) -> Task<> {
        // The completion is dropped without being resolved. The frame is destroyed, so the write
        // to *keep never happens and the marker expires.
        co_await suspendUntil<int>([](Completion<int>) {});
        *keep = 1;
    };
    spawn(executor, body(std::move(marker)));
    executor.runUntilIdle();
    EXPECT_TRUE(watch.expired()) << "the frame and its parameters are destroyed";
}

namespace {

// The loop holds only a weak reference, so the task does not keep its Owner alive.
struct Owner : std::enable_shared_from_this<Owner> {
    int ticks = 0;
    TaskHandle<> task;

    // weak_from_this only works once a shared_ptr owns the Owner, so start must be called after
    // make_shared.
    void start(Executor& executor) { task = spawn(executor, loop(weak_from_this())); }

    static Task<> loop(std::weak_ptr<Owner> weak)
    {
        for (;;) {
            co_await sleepFor(1);
            // The owner is locked once per tick. If it is gone, the task ends instead of touching
            // freed state.
            auto self = weak.lock();
            if (!self)
                co_return;
            ++self->ticks;
        }
    }
};

}  // namespace

TEST(Task, OwnerGoneWhileSuspendedMeansTheTaskDoesNothingMore)
{
    ManualExecutor executor;
    auto owner = std::make_shared<Owner>();
    owner->start(executor);
    // Two ticks, at 1 s and 2 s.
    executor.advance(2);
    EXPECT_EQ(owner->ticks, 2);
    std::weak_ptr<Owner> watch = owner;
    owner.reset();
    // The tick at 3 s finds the owner gone, the task ends, and no timer stays pending.
    executor.advance(3);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST(Task, ExecutorDestroyedWithSuspendedTasksReleasesThem)
{
    auto marker = std::make_shared<int>(0);
    std::weak_ptr<int> watch = marker;
    {
        ManualExecutor executor;
        auto body = [](std::shared_ptr<int>) -> Task<> { co_await sleepFor(100); };
        // Destroying the executor while this task sleeps destroys its frame, which releases the
        // marker.
        spawn(executor, body(std::move(marker)));
        executor.runUntilIdle();
    }
    EXPECT_TRUE(watch.expired());
}
