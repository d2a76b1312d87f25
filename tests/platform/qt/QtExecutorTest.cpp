/*
 * Drives QtExecutor on a real QCoreApplication loop. The tests check that posts and timers run in
 * order of due time, that a cancelled timer never runs, and that delays longer than the longest
 * timer are re-armed. They also check that thrown errors reach the handler while the loop keeps
 * going, and that resolving a completion after its executor is gone is harmless. Each test makes
 * its own application object and quits the loop from inside the work it posted, so exec()
 * returning 0 means that work ran.
 */
#include "async/Completion.h"
#include "async/Sleep.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zelmor;

// The one real-time test: the production executor on a real Qt event loop.
TEST(QtExecutor, RunsPostsTimersAndTasksOnTheEventLoop)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtExecutor executor;
    std::vector<int> order;

    // The expected order is 1, 2, 3: the plain post runs first, and the 10 ms timer runs before
    // the 30 ms one even though it was added later. The cancelled 99 must never show up.
    executor.post([&] { order.push_back(1); });
    auto cancelled = executor.postAfter(0.01, [&] { order.push_back(99); });
    cancelled.cancel();
    executor.postAfter(0.03, [&] { order.push_back(3); });
    executor.postAfter(0.01, [&] { order.push_back(2); });

    const double start = executor.monotonicNow();
    auto body = [](std::vector<int>* log) -> Task<> {
        // This 50 ms sleep is the last thing due, so 4 ends the order, and the quit comes only
        // after every earlier timer has fired.
        co_await sleepFor(0.05);
        log->push_back(4);
        QCoreApplication::quit();
    };
    auto handle = spawn(executor, body(&order));
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });  // safety net only

    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    // Measured on the executor's own clock, so it shows the sleep waited its full time and did not
    // wake early.
    EXPECT_GE(executor.monotonicNow() - start, 0.05);
    EXPECT_TRUE(handle.isDone());
}

TEST(QtExecutor, LongDelaysReArmForTheRemainderOfTheLongestTimer)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtExecutor executor(std::chrono::milliseconds(5));  // a short longest timer stands in for Qt's 24.8 days
    const double start = executor.monotonicNow();
    double firedAfter = -1;
    // With 5 ms slices, 40 ms needs eight re-arms. Firing at about 5 ms would mean the first
    // slice's end was taken as the deadline.
    executor.postAfter(0.04, [&] {
        firedAfter = executor.monotonicNow() - start;
        QCoreApplication::quit();
    });
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });  // safety net only

    EXPECT_EQ(app.exec(), 0);
    EXPECT_GE(firedAfter, 0.04) << "not when the first slice ends";
}

TEST(QtExecutor, ErrorsOfPostsAndTimersGoToTheHandlerAndTheLoopGoesOn)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtExecutor executor;
    std::vector<std::string> errors;
    executor.setUnhandledErrorHandler([&](std::exception_ptr e) { errors.push_back(describeError(e)); });
    executor.post([] { throw std::runtime_error("post"); });
    executor.postAfter(0, [] { throw std::runtime_error("timer"); });
    executor.postAfter(0.01, [] { QCoreApplication::quit(); });
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });  // safety net only

    EXPECT_EQ(app.exec(), 0);
    // The post comes before the zero-delay timer. Both errors are recorded, and the 10 ms quit
    // still runs, so the loop survived both throws.
    EXPECT_EQ(errors, (std::vector<std::string>{"post", "timer"}));
}

TEST(QtExecutor, ACompletionResolvedAfterTheExecutorIsGoneDoesNothing)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    std::optional<Completion<int>> saved;
    {
        QtExecutor executor;
        auto body = [](std::optional<Completion<int>>* slot) -> Task<int> {
            co_return co_await suspendUntil<int>([slot](Completion<int> completion) { *slot = completion; });
        };
        spawn(executor, body(&saved));
        // Quitting after one turn gives the spawned task time to store its completion; the
        // assertion below checks that it did.
        QTimer::singleShot(0, &app, [] { QCoreApplication::quit(); });
        app.exec();
        ASSERT_TRUE(saved);
    }
    // This resolves the completion after its executor has been destroyed; the test passes only if
    // nothing crashes and nothing runs.
    saved->resolve(1);
    saved.reset();
    QCoreApplication::processEvents();
}
