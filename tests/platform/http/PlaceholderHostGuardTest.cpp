/*
 * Checks that PlaceholderHostGuard fails a request to a placeholder host with a cannot-connect
 * transport error. Any other request goes unchanged to the transport it wraps.
 */
#include "platform/http/PlaceholderHostGuard.h"

#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

using namespace zelmor;

namespace {

// Records each URL it is asked to send and answers 200 at once, so the test sees which requests
// got through.
class CountingTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        urls.push_back(request.url);
        co_return HttpResponse{200, {}, "ok"};
    }
    std::vector<std::string> urls;
};

}  // namespace

TEST(PlaceholderHostGuard, RefusesPlaceholderHostsWithoutSendingAndPassesTheRest)
{
    ManualExecutor executor;
    auto inner = std::make_shared<CountingTransport>();
    PlaceholderHostGuard guard(inner);

    HttpRequest placeholder;
    placeholder.url = "https://updates.zelmor-prayer.invalid/feed.json";
    auto refused = spawn(executor, guard.send(placeholder));
    HttpRequest loopback;
    loopback.url = "http://127.0.0.1:9/feed.json";
    auto passed = spawn(executor, guard.send(loopback));
    // Both tasks are driven to completion before any result is read.
    executor.runUntilIdle();

    ASSERT_TRUE(refused.isDone());
    try {
        refused.result();
        ADD_FAILURE() << "a placeholder host must fail";
    } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.kind, HttpTransportError::Kind::cannotConnect);
    }
    ASSERT_TRUE(passed.isDone());
    EXPECT_EQ(passed.result().statusCode, 200);
    EXPECT_EQ(inner->urls, std::vector<std::string>{loopback.url}) << "nothing of the placeholder reached the network";
}
