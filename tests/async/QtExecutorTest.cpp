/*
 * Runs QtExecutor on a real QCoreApplication event loop. It checks the order of a post, of timers
 * including one cancelled before the loop starts, and of a coroutine task that sleeps and then
 * quits the loop. Real elapsed time is measured against the executor's monotonic clock.
 */
#include "async/Sleep.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

// The one real-time test: the production executor on a real Qt event loop.
TEST(QtExecutor, RunsPostsTimersAndTasksOnTheEventLoop)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtExecutor executor;
    std::vector<int> order;

    executor.post([&] { order.push_back(1); });
    auto cancelled = executor.postAfter(0.01, [&] { order.push_back(99); });
    // Cancelled before the loop ever runs, so 99 must never appear in the order.
    cancelled.cancel();
    executor.postAfter(0.03, [&] { order.push_back(3); });
    // Armed after the 0.03 s timer but due earlier, so 2 comes before 3.
    executor.postAfter(0.01, [&] { order.push_back(2); });

    const double start = executor.monotonicNow();
    auto body = [](std::vector<int>* log) -> Task<> {
        co_await sleepFor(0.05);
        log->push_back(4);
        // quit() makes app.exec() return 0. The 5-second single shot below exits with 1, so a hang
        // turns into a failed expectation instead of a blocked test.
        QCoreApplication::quit();
    };
    auto handle = spawn(executor, body(&order));
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });  // safety net only

    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    // The task slept on the real clock, so at least 0.05 s has passed since start.
    EXPECT_GE(executor.monotonicNow() - start, 0.05);
    EXPECT_TRUE(handle.isDone());
}
