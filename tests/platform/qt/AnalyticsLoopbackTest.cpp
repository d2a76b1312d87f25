/*
 * Sends the analytics client through the real Qt HTTP transport to a loopback collection server.
 * It checks that each flush sends one batch request, that a 500 keeps the events queued and sends
 * the same batch again, and that a 400 drops them.
 */
#include "async/TaskHandle.h"
#include "platform/analytics/PostHogAnalyticsClient.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/LoopbackHttpServer.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelmor;
using zelmor::testing::LoopbackHttpServer;
using Json = nlohmann::json;

namespace {

// The analytics client over the real transport to a loopback collection service.
class AnalyticsLoopbackTest : public ::testing::Test {
protected:
    void flush()
    {
        // The flush runs on the Qt executor while qWaitFor pumps the event loop for up to ten
        // seconds; a failed assert leaves only this helper.
        auto task = spawn(executor, client.flush());
        ASSERT_TRUE(QTest::qWaitFor([&] { return task.isDone(); }, 10'000));
    }

    std::vector<Json> batches() const
    {
        std::vector<Json> bodies;
        for (const auto& request : server.requests())
            bodies.push_back(Json::parse(request.body));
        return bodies;
    }

    // Qt requires argc to stay valid for the application's lifetime, so it is a member declared
    // before app.
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    SystemWallClock clock;
    LoopbackHttpServer server;
    InMemoryUserDefaults defaults;
    PostHogAnalyticsClient client{executor, clock, std::make_shared<QtHttpTransport>(), defaults};
};

TEST_F(AnalyticsLoopbackTest, OneRequestPerFlushWithTheBatchInOrder)
{
    server.script("POST", "/ingest/batch/", {500, {}, "{}", "application/json", false});
    client.setup({.apiKey = "phc_loopback", .host = server.baseUrl() + "/ingest", .captureApplicationLifecycleEvents = true});
    const std::string anonymous = client.anonymousId();
    client.capture("madhab_changed", {{"madhab", std::int64_t(2)}});
    client.identify("account-1", {{"signed_in", true}});
    flush();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("content-type"), "application/json");
    // Three events queue: the lifecycle opening event turned on in setup, the capture and the
    // identify.
    EXPECT_EQ(client.queuedCount(), 3u) << "a 500 keeps the batch";

    server.script("POST", "/ingest/batch/", {400, {}, "{}", "application/json", false});
    flush();
    EXPECT_EQ(client.queuedCount(), 0u) << "a 400 ends it";

    const auto bodies = batches();
    ASSERT_EQ(bodies.size(), 2u);
    // The retry after the 500 carries exactly the batch the first request sent.
    EXPECT_EQ(bodies[1], bodies[0]) << "the same batch was sent again";
    const Json& batch = bodies[0]["batch"];
    EXPECT_EQ(bodies[0]["api_key"], "phc_loopback");
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0]["event"], "Application Opened");
    EXPECT_EQ(batch[1]["event"], "madhab_changed");
    // The property given as a 64-bit integer must stay an integer in the JSON.
    EXPECT_TRUE(batch[1]["properties"]["madhab"].is_number_integer());
    EXPECT_EQ(batch[2]["event"], "$identify");
    // identify links the anonymous id from before sign-in to the new distinct id.
    EXPECT_EQ(batch[2]["properties"]["$anon_distinct_id"], anonymous);
    EXPECT_EQ(batch[2]["properties"]["distinct_id"], "account-1");
}

}  // namespace
