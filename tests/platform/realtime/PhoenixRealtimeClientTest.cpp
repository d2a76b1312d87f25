/*
 * Drives PhoenixRealtimeClient over a FakeConnection whose Record the test shares. Through it the
 * test reads what was sent and plays the server by calling the stored listener, while a
 * ManualExecutor runs the client's tasks and timers only when asked. Frames are JSON arrays of
 * join ref, ref, topic, event and payload. The fixture subscribes one channel and follows three
 * streams: the client status, the channel status and the channel's status_changed broadcasts. The
 * tests cover the socket URL and join frame, failed and timed-out joins, heartbeats, server
 * closes, broadcast filtering, malformed and fuzzed input, and a nesting limit on frames.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "platform/realtime/PhoenixRealtimeClient.h"
#include "support/CapturingLogSink.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace zelmor;
using Json = nlohmann::json;

namespace {

// A connection the test opens, feeds and drops by hand.
class FakeConnection final : public WebSocketConnection {
public:
    // Shared between the fake and the fixture, so it outlives the connection the client owns. It
    // keeps the listener that the test calls to open, feed or drop the socket.
    struct Record {
        std::string url;
        std::vector<HttpHeader> headers;
        std::vector<std::string> sent;
        bool closed = false;
        WebSocketConnection::Listener listener;
    };

    explicit FakeConnection(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    // Only records; the socket counts as open once the test calls the listener's onOpen.
    void open(std::string url, std::vector<HttpHeader> headers, Listener listener) override
    {
        record_->url = std::move(url);
        record_->headers = std::move(headers);
        record_->listener = std::move(listener);
    }
    void sendText(std::string text) override { record_->sent.push_back(std::move(text)); }
    void close() override { record_->closed = true; }

private:
    std::shared_ptr<Record> record_;
};

// Reads every value the stream has buffered, each through a next() task that runs until idle.
// result() is dereferenced at once, so a buffered value must finish next() in that one run.
template <class T>
std::vector<T> drain(RealtimeStream<T>& stream, ManualExecutor& executor)
{
    std::vector<T> values;
    while (!stream.state()->buffered.empty()) {
        auto next = spawn(executor, stream.next());
        executor.runUntilIdle();
        values.push_back(*next.result());
    }
    return values;
}

class PhoenixRealtimeClientTest : public ::testing::Test {
protected:
    // Runs the executor until idle so the subscription goes as far as it can before the test
    // answers as the server.
    TaskHandle<void> subscribe()
    {
        auto task = spawn(executor, channel->subscribe());
        executor.runUntilIdle();
        return task;
    }

    void open()
    {
        record->listener.onOpen();
        executor.runUntilIdle();
    }

    void receive(const Json& frame) { receiveText(frame.dump()); }
    void receiveText(const std::string& text)
    {
        record->listener.onText(text);
        executor.runUntilIdle();
    }

    // at() throws if fewer frames were sent, rather than reading past them.
    Json sent(std::size_t index) const { return Json::parse(record->sent.at(index)); }

    // Subscribes and answers the join.
    void join()
    {
        joining = subscribe();
        open();
        // The reply carries the join's ref "1" as both join ref and ref, which is what completes
        // the join.
        receive({"1", "1", "realtime:desktop:device-9", "phx_reply", {{"status", "ok"}, {"response", Json::object()}}});
        ASSERT_TRUE(joining.isDone());
        // Rethrows if the join failed.
        joining.result();
    }

    // Members are initialised in declaration order, so the executor, log and record exist before
    // client, and the channel and streams are made from the finished client.
    ManualExecutor executor;
    CapturingLogSink log;
    std::shared_ptr<FakeConnection::Record> record = std::make_shared<FakeConnection::Record>();
    int connectionsMade = 0;
    PhoenixRealtimeClient client{executor,
                                 [this] {
                                     // Counts connections so a test can see that none is made
                                     // before subscribing.
                                     ++connectionsMade;
                                     return std::make_unique<FakeConnection>(record);
                                 },
                                 "https://rt.zelmor.test/realtime/v1", RealtimeClientOptions{.apiKey = "key+1/="}, log};
    std::shared_ptr<RealtimeChannel> channel = client.channel("desktop:device-9", false);
    // Opened before anything happens, so each stream also buffers the starting status:
    // disconnected and unsubscribed come first.
    RealtimeStream<RealtimeClientStatus> clientStatus = client.statusStream();
    RealtimeStream<RealtimeChannelStatus> channelStatus = channel->statusStream();
    RealtimeStream<RealtimeBroadcast> broadcasts = channel->broadcastStream("status_changed");
    TaskHandle<void> joining;
};

TEST_F(PhoenixRealtimeClientTest, SubscribingConnectsAndJoinsWithTheKey)
{
    EXPECT_EQ(connectionsMade, 0) << "nothing connects before a subscription";
    auto task = subscribe();
    // The https base becomes wss, /websocket is appended, and the key is escaped as %2B, %2F and
    // %3D, followed by vsn=2.0.0.
    EXPECT_EQ(record->url, "wss://rt.zelmor.test/realtime/v1/websocket?apikey=key%2B1%2F%3D&vsn=2.0.0");
    EXPECT_EQ(record->headers, (std::vector<HttpHeader>{{"apikey", "key+1/="}}));
    EXPECT_TRUE(record->sent.empty()) << "the join waits for the socket";

    open();
    ASSERT_EQ(record->sent.size(), 1u);
    // The join goes to the topic prefixed with "realtime:", asks for no acks or own broadcasts,
    // and repeats the key as access_token; private is false, as passed to channel().
    const Json expected = Json::array(
        {"1", "1", "realtime:desktop:device-9", "phx_join",
         {{"config",
           {{"broadcast", {{"ack", false}, {"self", false}}},
            {"presence", {{"key", ""}}},
            {"postgres_changes", Json::array()},
            {"private", false}}},
          {"access_token", "key+1/="},
          {"version", "2.0.0"}}});
    EXPECT_EQ(sent(0), expected);
    // Sending the join does not finish the task; it waits for the server's reply.
    EXPECT_FALSE(task.isDone());

    receive({"1", "1", "realtime:desktop:device-9", "phx_reply", {{"status", "ok"}, {"response", Json::object()}}});
    ASSERT_TRUE(task.isDone());
    EXPECT_NO_THROW(task.result());
    EXPECT_EQ(drain(clientStatus, executor),
              (std::vector{RealtimeClientStatus::disconnected, RealtimeClientStatus::connecting,
                           RealtimeClientStatus::connected}));
    EXPECT_EQ(drain(channelStatus, executor),
              (std::vector{RealtimeChannelStatus::unsubscribed, RealtimeChannelStatus::subscribing,
                           RealtimeChannelStatus::subscribed}));
}

TEST(PhoenixSocketURL, FollowsTheScheme)
{
    // http maps to ws and https to wss whatever the case of the scheme, a trailing slash is not
    // doubled before websocket, and an empty key leaves apikey= empty.
    EXPECT_EQ(PhoenixRealtimeClient::socketURL("http://127.0.0.1:4000/realtime/v1/", "k"),
              "ws://127.0.0.1:4000/realtime/v1/websocket?apikey=k&vsn=2.0.0");
    EXPECT_EQ(PhoenixRealtimeClient::socketURL("wss://h/realtime/v1", ""), "wss://h/realtime/v1/websocket?apikey=&vsn=2.0.0");
    EXPECT_EQ(PhoenixRealtimeClient::socketURL("HTTPS://h/realtime/v1", ""),
              "wss://h/realtime/v1/websocket?apikey=&vsn=2.0.0");
    EXPECT_EQ(PhoenixRealtimeClient::socketURL("Http://h/realtime/v1", ""), "ws://h/realtime/v1/websocket?apikey=&vsn=2.0.0");
}


TEST_F(PhoenixRealtimeClientTest, AnErrorReplyFailsTheJoin)
{
    auto task = subscribe();
    open();
    receive({"1", "1", "realtime:desktop:device-9", "phx_reply", {{"status", "error"}, {"response", {{"reason", "unauthorized"}}}}});
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), RealtimeError);
    // A refused join leaves the channel's status at unsubscribed.
    EXPECT_EQ(drain(channelStatus, executor).back(), RealtimeChannelStatus::unsubscribed);
}

TEST_F(PhoenixRealtimeClientTest, AJoinUnansweredFor10SecondsFails)
{
    auto task = subscribe();
    open();
    // The timeout is exactly 10 seconds: at 9.9 the join is still pending, and the last 0.1 fails
    // it.
    executor.advance(9.9);
    EXPECT_FALSE(task.isDone());
    executor.advance(0.1);
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), RealtimeError);
}

TEST_F(PhoenixRealtimeClientTest, ASocketThatDropsFailsTheJoinAndDisconnects)
{
    auto task = subscribe();
    // The socket closes before it ever opened, which fails the join and leaves the client
    // disconnected.
    record->listener.onClose("refused");
    executor.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), RealtimeError);
    EXPECT_EQ(drain(clientStatus, executor).back(), RealtimeClientStatus::disconnected);
}

TEST_F(PhoenixRealtimeClientTest, HeartbeatsGoOutAndAMissedReplyClosesTheSocket)
{
    join();
    // A heartbeat goes out every 25 seconds on the phoenix topic with a null join ref; its ref "2"
    // follows the join's "1".
    executor.advance(25);
    ASSERT_EQ(record->sent.size(), 2u);
    EXPECT_EQ(sent(1), Json::array({nullptr, "2", "phoenix", "heartbeat", Json::object()}));

    // Answering ref "2" lets the next tick send heartbeat "3".
    receive({nullptr, "2", "phoenix", "phx_reply", {{"status", "ok"}, {"response", Json::object()}}});
    executor.advance(25);
    ASSERT_EQ(record->sent.size(), 3u);
    EXPECT_EQ(sent(2)[1], "3");
    EXPECT_FALSE(record->closed);

    // At the next tick "3" is still unanswered, so the client closes instead of sending, and no
    // timer is left running.
    executor.advance(25);
    EXPECT_TRUE(record->closed) << "the heartbeat \"3\" was never answered";
    EXPECT_EQ(record->sent.size(), 3u);
    EXPECT_EQ(drain(clientStatus, executor).back(), RealtimeClientStatus::disconnected);
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

class ServerClosesTheChannel : public PhoenixRealtimeClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerClosesTheChannel, AndItIsUnsubscribed)
{
    join();
    drain(channelStatus, executor);
    // phx_close and phx_error from the server each end only the subscription, with the socket left
    // open.
    receive({"1", "2", "realtime:desktop:device-9", GetParam(), Json::object()});
    EXPECT_EQ(drain(channelStatus, executor), std::vector{RealtimeChannelStatus::unsubscribed});
    EXPECT_FALSE(record->closed) << "the socket stays open";
}

INSTANTIATE_TEST_SUITE_P(PhoenixRealtimeClient, ServerClosesTheChannel, ::testing::Values("phx_close", "phx_error"));

TEST_F(PhoenixRealtimeClientTest, OnlyThisChannelsStatusBroadcastsReachTheStream)
{
    join();
    const std::string topic = "realtime:desktop:device-9";
    // The payload reaches the stream as JSON text, here {"linked":true}.
    receive({nullptr, nullptr, topic, "broadcast", {{"type", "broadcast"}, {"event", "status_changed"}, {"payload", {{"linked", true}}}}});
    // This frame and the three after it are dropped: another event, another topic, the join ref
    // "0" of an earlier join, and a presence event.
    receive({nullptr, nullptr, topic, "broadcast", {{"type", "broadcast"}, {"event", "other"}, {"payload", Json::object()}}});
    receive({nullptr, nullptr, "realtime:desktop:other", "broadcast", {{"event", "status_changed"}}});
    receive({"0", nullptr, topic, "broadcast", {{"event", "status_changed"}}});  // an earlier join's
    receive({nullptr, nullptr, topic, "presence_state", Json::object()});
    // A broadcast with no payload still arrives, and its payload is read as null.
    receive({nullptr, nullptr, topic, "broadcast", {{"event", "status_changed"}}});
    // Empty, non-array, too short, too long, wrongly typed and unterminated text is dropped
    // without effect.
    for (const char* malformed : {"", "null", "[]", "{}", "[1,2,3,4,5]", "[null,null,\"t\",\"broadcast\",[]]", "[\"1\""})
        receiveText(malformed);
    EXPECT_EQ(drain(broadcasts, executor),
              (std::vector<RealtimeBroadcast>{{"status_changed", R"({"linked":true})"}, {"status_changed", "null"}}));
}

TEST_F(PhoenixRealtimeClientTest, DisconnectClosesTheSocketAndEndsTheHeartbeat)
{
    join();
    // disconnect closes the socket and cancels the heartbeat timer at once, with no need to run
    // the executor.
    client.disconnect();
    EXPECT_TRUE(record->closed);
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
    EXPECT_EQ(drain(clientStatus, executor).back(), RealtimeClientStatus::disconnected);
}

TEST_F(PhoenixRealtimeClientTest, MutatedFramesAreIgnoredSafely)
{
    join();
    const std::vector<std::string> seeds = {
        R"(["1","1","realtime:desktop:device-9","phx_reply",{"status":"ok","response":{}}])",
        R"([null,"2","phoenix","phx_reply",{"status":"ok","response":{}}])",
        R"([null,null,"realtime:desktop:device-9","broadcast",{"event":"status_changed","payload":{"a":[1,2]}}])",
        R"(["1","3","realtime:desktop:device-9","phx_close",{}])"};
    // A fixed seed keeps the 3000 mutated frames the same on every run.
    std::mt19937 random(20240601);
    const std::string alphabet = "[]{}\",:0123456789nulltruefalse \\";
    for (int round = 0; round < 3000; ++round) {
        std::string frame = seeds[random() % seeds.size()];
        // Each frame gets one to four edits. Each edit deletes a character, inserts a JSON
        // character or overwrites one with any byte, including bytes that are not valid UTF-8.
        for (int edits = 1 + random() % 4; edits > 0 && !frame.empty(); --edits) {
            const std::size_t at = random() % frame.size();
            switch (random() % 3) {
            case 0: frame.erase(at, 1); break;
            case 1: frame.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            default: frame[at] = static_cast<char>(random() % 256); break;
            }
        }
        // Frames go straight to the listener and the executor runs only once afterwards, so many
        // frames may queue before any is handled.
        record->listener.onText(frame);
    }
    executor.runUntilIdle();
    drain(broadcasts, executor);
    drain(channelStatus, executor);
    // The test passes as long as no frame throws or crashes the client.
    SUCCEED();
}

}  // namespace

// A broadcast frame of the joined channel whose inner payload nests `depth` arrays.
std::string nestedBroadcast(const std::string& topic, std::size_t depth)
{
    // The payload is depth opening brackets followed by as many closing ones.
    return R"([null,null,")" + topic + R"(","broadcast",{"event":"status_changed","payload":)" +
           std::string(depth, '[') + std::string(depth, ']') + "}]";
}

TEST_F(PhoenixRealtimeClientTest, FramesNestedPastTheLimitAreDroppedAndLoggedAndTheConnectionGoesOn)
{
    join();
    // The frame's array and the payload object take two of the 512 levels.
    receiveText(nestedBroadcast("realtime:desktop:device-9", 510));
    ASSERT_EQ(drain(broadcasts, executor).size(), 1u) << "a frame at the limit is read";
    EXPECT_TRUE(log.entries().empty());

    // 511 arrays make 513 levels; all four frames, on the joined topic or not and shallow or deep,
    // are dropped and each is logged as an error.
    for (const std::string topic : {"realtime:desktop:device-9", "realtime:never-joined"})
        for (const std::size_t depth : {std::size_t(511), std::size_t(200'000)})
            receiveText(nestedBroadcast(topic, depth));
    EXPECT_TRUE(drain(broadcasts, executor).empty());
    ASSERT_EQ(log.entries().size(), 4u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::error);
    // The message gives the frame's length in bytes.
    EXPECT_EQ(log.messages()[3], "A realtime frame of " + std::to_string(nestedBroadcast("realtime:never-joined", 200'000).size()) +
                                     " bytes nested deeper than 512 levels was dropped");

    // Brackets inside strings are text, not nesting.
    receive({nullptr, nullptr, "realtime:desktop:device-9", "broadcast",
             {{"event", "status_changed"}, {"payload", std::string(100'000, '[')}}});
    EXPECT_EQ(drain(broadcasts, executor).size(), 1u);
    // After the dropped frames the client is still connected and the socket is still open.
    EXPECT_EQ(drain(clientStatus, executor).back(), RealtimeClientStatus::connected);
    EXPECT_FALSE(record->closed);
}
