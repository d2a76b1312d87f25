/*
 * Exercises the analytics client against a scripted HTTP transport. One manual executor is passed
 * as both of the client's executors, and an in-memory defaults store keeps identifiers from one
 * client to the next. Tests advance the executor's clock to fire the 30 second flush timer, then
 * parse each request's JSON body to check the batch URL, API key, events in capture order and
 * property types. A parameterised suite maps response statuses to keeping or dropping a batch.
 * Others cover identify, persisted and reset identifiers, setups that send nothing, and the
 * queue's cap.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "platform/analytics/PostHogAnalyticsClient.h"
#include "platform/settings/InMemoryUserDefaults.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <regex>

using namespace zelmor;
using Json = nlohmann::json;

namespace {

// Answers every request with `status`, or fails without an answer when `status` is 0.
class ScriptedTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        // A status of 0 throws a cannotConnect error, the case where no answer arrives.
        if (status == 0)
            throw HttpTransportError(HttpTransportError::Kind::cannotConnect, "offline");
        co_return HttpResponse{status, {}, std::string("{}")};
    }

    // Parses the body of the request at index; at() throws if that request was never sent.
    Json batch(std::size_t index) const { return Json::parse(*requests.at(index).body); }

    std::vector<HttpRequest> requests;
    int status = 200;
};

class AnalyticsClientTest : public ::testing::Test {
protected:
    std::unique_ptr<PostHogAnalyticsClient> makeClient()
    {
        return std::make_unique<PostHogAnalyticsClient>(executor, executor, transport, defaults);
    }

    void setUp(std::string key = "phc_test")
    {
        // Lifecycle capture is on, so setup itself queues "Application Opened" as the first event.
        client->setup({.apiKey = std::move(key), .host = "https://analytics.zelmor.test", .captureApplicationLifecycleEvents = true});
    }

    std::vector<std::string> eventNames(std::size_t request) const
    {
        std::vector<std::string> names;
        const Json body = transport->batch(request);
        for (const auto& event : body["batch"])
            names.push_back(event["event"]);
        return names;
    }

    // The fractional quarter second of the start time appears as .250 milliseconds in event
    // timestamps.
    ManualExecutor executor{1'740'830'400.25};
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    InMemoryUserDefaults defaults;
    std::unique_ptr<PostHogAnalyticsClient> client = makeClient();
};

TEST_F(AnalyticsClientTest, SetupOpensTheApplicationAndTheBatchGoesOut30SecondsLater)
{
    setUp();
    // Advancing 29.9 and then 0.1 pins the first send to exactly 30 seconds after setup.
    executor.advance(29.9);
    EXPECT_TRUE(transport->requests.empty());
    executor.advance(0.1);
    ASSERT_EQ(transport->requests.size(), 1u);

    const HttpRequest& request = transport->requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://analytics.zelmor.test/batch/");
    const Json body = transport->batch(0);
    EXPECT_EQ(body["api_key"], "phc_test");
    ASSERT_EQ(body["batch"].size(), 1u);
    const Json& event = body["batch"][0];
    EXPECT_EQ(event["event"], "Application Opened");
    EXPECT_EQ(event["properties"]["distinct_id"], client->distinctId());
    EXPECT_EQ(event["timestamp"], "2025-03-01T12:00:00.250Z");

    executor.runUntilIdle();
    // Once the queue has been sent and is empty, no flush timer stays scheduled.
    EXPECT_EQ(executor.pendingTimerCount(), 0u) << "no timer while the queue is empty";
}

TEST_F(AnalyticsClientTest, TwentyEventsGoAtOnceInOrderWithTheirTypes)
{
    setUp();
    // The opening event, these two and the seventeen below make twenty events. With no clock
    // advance, reaching twenty sends the batch on its own.
    client->capture("madhab_changed", {{"madhab", std::int64_t(2)}});
    client->capture("notification_permission_result", {{"granted", true}});
    for (int i = 0; i < 17; ++i)
        client->capture("event_" + std::to_string(i), {});
    executor.runUntilIdle();
    ASSERT_EQ(transport->requests.size(), 1u);

    const Json batch = transport->batch(0)["batch"];
    ASSERT_EQ(batch.size(), 20u);
    EXPECT_EQ(batch[0]["event"], "Application Opened");
    EXPECT_EQ(batch[1]["properties"]["madhab"], 2);
    // An int64_t property must be encoded as a JSON integer, not a floating-point number.
    EXPECT_TRUE(batch[1]["properties"]["madhab"].is_number_integer());
    EXPECT_EQ(batch[2]["properties"]["granted"], true);
    EXPECT_EQ(batch[19]["event"], "event_16");
}

struct AnswerCase {
    const char* name;
    int status;  // 0: no answer
    bool kept;
};

class Answers : public AnalyticsClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, DecideWhetherTheBatchIsSentAgain)
{
    setUp();
    transport->status = GetParam().status;
    executor.advance(30);
    ASSERT_EQ(transport->requests.size(), 1u);
    // After a failed send, a kept batch leaves its one event, "Application Opened", queued; a
    // dropped batch leaves nothing.
    EXPECT_EQ(client->queuedCount(), GetParam().kept ? 1u : 0u);

    transport->status = 200;
    executor.advance(30);
    // The next timer sends again only when the batch was kept, and the retry must carry an
    // identical body.
    EXPECT_EQ(transport->requests.size(), GetParam().kept ? 2u : 1u);
    if (GetParam().kept)
        EXPECT_EQ(transport->batch(1), transport->batch(0));
}

// No answer, 429 and 503 keep the batch for a retry. 200, 400 and 401 end it, either as accepted
// or as dropped.
INSTANTIATE_TEST_SUITE_P(PostHogAnalyticsClient, Answers,
                         ::testing::Values(AnswerCase{"Accepted", 200, false}, AnswerCase{"NoAnswer", 0, true},
                                           AnswerCase{"TooManyRequests", 429, true},
                                           AnswerCase{"ServerError", 503, true}, AnswerCase{"BadRequest", 400, false},
                                           AnswerCase{"Unauthorized", 401, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(AnalyticsClientTest, IdentifyingLinksTheAnonymousIdentifier)
{
    setUp();
    const std::string anonymous = client->anonymousId();
    EXPECT_EQ(client->distinctId(), anonymous);
    // The first identify emits $identify, linking the new distinct id to the anonymous one through
    // $anon_distinct_id. The repeat with the same id and no properties emits nothing, and
    // setPersonProperties emits $set.
    client->identify("account-1", {{"name", std::string("Amal")}, {"signed_in", true}});
    client->identify("account-1", {});  // already so: nothing to send
    client->setPersonProperties({{"email", std::string("amal@example.com")}});
    EXPECT_EQ(client->distinctId(), "account-1");
    EXPECT_EQ(client->anonymousId(), anonymous);

    executor.runUntilIdle();
    // The spawned flush sends without waiting for the timer, and keeping its handle in flushed
    // keeps the task alive.
    auto flushed = spawn(executor, client->flush());
    executor.runUntilIdle();
    EXPECT_EQ(eventNames(0), (std::vector<std::string>{"Application Opened", "$identify", "$set"}));
    const Json batch = transport->batch(0)["batch"];
    EXPECT_EQ(batch[1]["properties"]["distinct_id"], "account-1");
    EXPECT_EQ(batch[1]["properties"]["$anon_distinct_id"], anonymous);
    EXPECT_EQ(batch[1]["properties"]["$set"], Json({{"name", "Amal"}, {"signed_in", true}}));
    EXPECT_EQ(batch[2]["properties"]["$set"], Json({{"email", "amal@example.com"}}));
}

TEST_F(AnalyticsClientTest, IdentifiersSurviveANewClientAndResetRenewsThem)
{
    // Identify works before setup, and the new distinct id is written to the defaults store, so a
    // fresh client reads it back.
    client->identify("account-1", {});
    const std::string anonymous = client->anonymousId();
    client = makeClient();
    EXPECT_EQ(client->distinctId(), "account-1");
    EXPECT_EQ(client->anonymousId(), anonymous);

    // reset makes a new anonymous id in lowercase version 4 UUID form. It also makes the distinct
    // id equal to that id and persists it, as the fresh client below shows.
    client->reset();
    EXPECT_NE(client->anonymousId(), anonymous);
    EXPECT_EQ(client->distinctId(), client->anonymousId());
    EXPECT_TRUE(std::regex_match(client->distinctId(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(makeClient()->distinctId(), client->distinctId());
}

TEST_F(AnalyticsClientTest, WithoutAKeyOrAtAPlaceholderHostNothingIsSentButIdentifiersWork)
{
    // An empty key or a host under the reserved .invalid domain sends nothing and leaves no timer,
    // but identify still changes the distinct id.
    for (const bool placeholder : {false, true}) {
        SCOPED_TRACE(placeholder);
        client = makeClient();
        if (placeholder)
            client->setup({.apiKey = "phc_test", .host = "https://analytics.zelmor-prayer.invalid",
                           .captureApplicationLifecycleEvents = true});
        else
            setUp("");
        client->capture("prayer_panel_expanded", {});
        client->identify("account-2", {});
        for (int i = 0; i < 25; ++i)
            client->capture("event", {});
        // 120 seconds covers four flush periods, and 26 captures pass the twenty-event threshold,
        // so no timing path is left untried.
        executor.advance(120);
        auto flushed = spawn(executor, client->flush());
        executor.runUntilIdle();
        EXPECT_TRUE(transport->requests.empty());
        EXPECT_EQ(client->distinctId(), "account-2");
        EXPECT_EQ(executor.pendingTimerCount(), 0u);
    }
}

TEST_F(AnalyticsClientTest, TheQueueKeepsTheNewestThousand)
{
    setUp();
    transport->status = 0;
    // With the transport failing, "Application Opened" and these 1500 events make 1501. Keeping
    // the newest thousand drops the opening event and event_0 to event_499.
    for (int i = 0; i < 1500; ++i)
        client->capture("event_" + std::to_string(i), {});
    executor.runUntilIdle();
    EXPECT_EQ(client->queuedCount(), PostHogAnalyticsClient::queueLimit);

    transport->status = 200;
    // Earlier failed attempts are cleared so that index 0 is the first send after recovery, which
    // must begin at event_500.
    transport->requests.clear();
    executor.advance(30);
    ASSERT_FALSE(transport->requests.empty());
    EXPECT_EQ(eventNames(0).front(), "event_500");
}

}  // namespace
