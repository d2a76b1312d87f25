// Temporaries in co_await operands, in the forms GCC 12 destroyed twice. Under the
// sanitizers a return to such a compiler fails here at once.
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/Sleep.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zelmor;

namespace {

struct Request {  // an aggregate with non-trivial members, like an HTTP request
    std::string url;
    std::vector<std::string> headers;
};

// The coroutine receives its own Request parameter, and sleepFor(0) is awaited before the
// parameter is read, so the request must still exist after that await.
Task<std::size_t> send(Request request)
{
    co_await sleepFor(0);
    co_return request.url.size() + request.headers.size();
}

Task<int> call(std::function<int()> fn)
{
    co_await sleepFor(0);
    co_return fn();
}

struct Resolver {
    std::string label;
    void operator()(Completion<std::string> completion) const { completion.resolve(label + "!"); }
};

Task<std::string> aggregateByValue()
{
    // The url has 22 characters and there are two headers, so the expected text is 24.
    co_return std::to_string(co_await send(Request{"https://example.test/a", {"Accept: */*", "X-Trace: 1"}}));
}

Task<std::string> lambdaIntoFunction()
{
    co_return std::to_string(co_await call([] { return 7; }));
}

Task<std::string> functorIntoSuspendUntil()
{
    // substr keeps "rrr", and Resolver appends "!" when it resolves the completion.
    co_return co_await suspendUntil<std::string>(Resolver{std::string(40, 'r').substr(0, 3)});
}

Task<std::string> lambdaCapturingSharedPointer()
{
    auto shared = std::make_shared<std::string>("shared");
    // The lambda owns a copy of the shared pointer; the string "shared" has 6 characters.
    co_return std::to_string(co_await call([shared] { return int(shared->size()); }));
}

}  // namespace

TEST(CoAwaitTemporaries, LiveExactlyOnceInEveryForm)
{
    const struct {
        const char* form;
        Task<std::string> (*body)();
        std::string expected;
    } cases[] = {
        {"aggregate passed by value to a coroutine", aggregateByValue, "24"},
        {"lambda temporary into a by-value std::function", lambdaIntoFunction, "7"},
        {"functor into suspendUntil", functorIntoSuspendUntil, "rrr!"},
        {"lambda temporary capturing a shared_ptr", lambdaCapturingSharedPointer, "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // Each case gets its own executor, and runUntilIdle runs the queued work so the task has
        // finished before result() is read.
        ManualExecutor executor;
        auto handle = spawn(executor, c.body());
        executor.runUntilIdle();
        EXPECT_EQ(handle.result(), c.expected);
    }
}
