#include "notch/views/IdleMemory.h"

#include "support/ProcessEventsUntil.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <iterator>

using namespace zelmor;

namespace {

long threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
}

// Runs `task` on Qt's shared pool and waits until the pool has its thread back, idle.
void runOnPool(std::function<void()> task)
{
    std::promise<void> done;
    QThreadPool::globalInstance()->start([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
    ASSERT_TRUE(zelmor::testing::processEventsUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
}

}  // namespace

TEST(IdleMemory, EndsThePoolsIdleThreads)
{
    const long before = threadCount();
    runOnPool([] {});
    ASSERT_GT(threadCount(), before);  // the pool keeps its thread, idle

    releaseIdleMemory();

    // Each thread is told to end and has, as far as Qt knows; the system may list it a moment longer.
    EXPECT_TRUE(zelmor::testing::processEventsUntil([&] { return threadCount() == before; }));
    // The pool still works afterwards.
    bool ran = false;
    runOnPool([&] { ran = true; });
    EXPECT_TRUE(ran);
    releaseIdleMemory();
}

TEST(IdleMemory, ReturnsAtOnceWhileATaskRuns)
{
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    QThreadPool::globalInstance()->start([&started, released] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();

    releaseIdleMemory();  // would never return if it waited for the task

    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
}
