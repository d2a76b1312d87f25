/*
 * Exercises QtWebSocketConnection against an in-process QWebSocketServer on the loopback address.
 * The server records the request path, query, apikey header and every text message, and flags when
 * its peer disconnects. The fixture's listener counts opens and collects texts and close reasons.
 * Tests cover the handshake, frames both ways, a requested close going unreported, a drop or an
 * absent server being reported exactly once, and a message over maximumIncomingMessageBytes ending
 * the connection in one frame or many. A final test runs PhoenixRealtimeClient over it: a deeply
 * nested broadcast is logged and skipped while the connection carries on.
 */
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtWebSocketConnection.h"
#include "platform/realtime/PhoenixRealtimeClient.h"
#include "support/CapturingLogSink.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>

using namespace zelmor;

namespace {

// A WebSocket server on 127.0.0.1 that keeps what it receives.
class LoopbackWebSocketServer {
public:
    LoopbackWebSocketServer()
    {
        // Port 0 lets the system choose a free port, which url reads back through serverPort.
        if (!server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            // Only the latest peer is kept, so a later connection, such as
            // roundTripThroughServer's probe, replaces and destroys the earlier socket.
            peer.reset(server.nextPendingConnection());
            path = peer->requestUrl().path().toStdString();
            query = peer->requestUrl().query().toStdString();
            // Read from the handshake request, so the test can compare the raw header with the
            // percent-encoded copy in the query.
            apiKey = peer->request().rawHeader("apikey").toStdString();
            QObject::connect(peer.get(), &QWebSocket::textMessageReceived, peer.get(),
                             [this](const QString& text) { received.push_back(text.toStdString()); });
            QObject::connect(peer.get(), &QWebSocket::disconnected, peer.get(), [this] { peerGone = true; });
        });
    }

    std::string url(const std::string& pathAndQuery) const
    {
        return "ws://127.0.0.1:" + std::to_string(server.serverPort()) + pathAndQuery;
    }

    QWebSocketServer server{"zelmor-test", QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> peer;
    std::string path;
    std::string query;
    std::string apiKey;
    std::vector<std::string> received;
    bool peerGone = false;
};

class QtWebSocketConnectionTest : public ::testing::Test {
protected:
    WebSocketConnection::Listener listener()
    {
        // The callbacks capture this, so the listener must not be used after the fixture is gone.
        return {[this] { ++opens; }, [this](std::string text) { texts.push_back(std::move(text)); },
                [this](std::string reason) { closes.push_back(std::move(reason)); }};
    }

    // A barrier for "nothing more arrives": a fresh connection's handshake with the server is a round
    // trip begun after what the earlier socket was sent, so its events have been handled by its end.
    void roundTripThroughServer()
    {
        QWebSocket probe;
        bool connected = false;
        QObject::connect(&probe, &QWebSocket::connected, [&] { connected = true; });
        probe.open(QUrl(QString::fromStdString(server.url("/probe"))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return connected; }, 5000));
    }

    int argc = 0;
    // Declared before the server and connection, so the application is constructed before them and
    // destroyed after them.
    QCoreApplication app{argc, nullptr};
    LoopbackWebSocketServer server;
    QtWebSocketConnection connection;
    int opens = 0;
    std::vector<std::string> texts;
    std::vector<std::string> closes;
};

TEST_F(QtWebSocketConnectionTest, OpensWithPathQueryAndHeaderAndCarriesFramesBothWays)
{
    // The plus sign travels percent-encoded in the query but raw in the header, and the checks
    // below show each arrives exactly as given.
    connection.open(server.url("/realtime/v1/websocket?apikey=k%2B1&vsn=2.0.0"), {{"apikey", "k+1"}}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    EXPECT_EQ(server.path, "/realtime/v1/websocket");
    EXPECT_EQ(server.query, "apikey=k%2B1&vsn=2.0.0");
    EXPECT_EQ(server.apiKey, "k+1");

    connection.sendText(R"(["1","1","realtime:x","phx_join",{}])");
    // The non-ASCII character checks that text reaches the listener unchanged.
    server.peer->sendTextMessage(R"([null,null,"realtime:x","broadcast",{"event":"é"}])");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received.empty() && !texts.empty(); }, 5000));
    EXPECT_EQ(server.received[0], R"(["1","1","realtime:x","phx_join",{}])");
    EXPECT_EQ(texts[0], R"([null,null,"realtime:x","broadcast",{"event":"é"}])");

    connection.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peerGone; }, 5000));
    // Without this barrier, a close report arriving late would land after the check and go unseen.
    roundTripThroughServer();
    EXPECT_TRUE(closes.empty()) << "a close asked for here is not reported back";
}

TEST_F(QtWebSocketConnectionTest, AnAbruptDropIsReportedOnce)
{
    connection.open(server.url("/ws"), {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    // abort drops the TCP connection without a closing handshake, unlike close.
    server.peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 5000));
    roundTripThroughServer();
    // Counting after the barrier would catch a second report of the same drop.
    EXPECT_EQ(closes.size(), 1u);
}

TEST_F(QtWebSocketConnectionTest, AServerThatIsNotThereIsReportedAsAClose)
{
    // Binding to port 0 and closing again yields a port with no listener for the open below.
    QTcpServer unused;
    ASSERT_TRUE(unused.listen(QHostAddress::LocalHost, 0));
    const auto port = unused.serverPort();
    unused.close();
    connection.open("ws://127.0.0.1:" + std::to_string(port) + "/ws", {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 5000));
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closes.size(), 1u);
}

TEST_F(QtWebSocketConnectionTest, AMessageLargerThanOneMebibyteEndsTheConnection)
{
    constexpr auto limit = QtWebSocketConnection::maximumIncomingMessageBytes;
    connection.open(server.url("/ws"), {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    // One frame of exactly limit bytes; 'a' takes one byte in UTF-8, so the character count equals
    // the byte count.
    server.peer->setOutgoingFrameSize(limit);
    server.peer->sendTextMessage(QString(qsizetype(limit), QChar('a')));
    // Waiting for either outcome makes a wrongful close fail on the next line instead of timing
    // out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.empty() || !closes.empty(); }, 10'000));
    ASSERT_EQ(texts.size(), 1u) << "a message at the limit arrives";
    EXPECT_EQ(texts[0].size(), limit);

    // One frame over the limit, as a hostile server sends it.
    server.peer->setOutgoingFrameSize(limit + 1);
    server.peer->sendTextMessage(QString(qsizetype(limit + 1), QChar('b')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 10'000));
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(closes.size(), 1u);
}

TEST_F(QtWebSocketConnectionTest, AMessageOverTheLimitInSmallFramesEndsTheConnectionToo)
{
    constexpr auto limit = QtWebSocketConnection::maximumIncomingMessageBytes;
    connection.open(server.url("/ws"), {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    // Each 64 KiB frame is small, so only the message's running total can pass the limit.
    server.peer->setOutgoingFrameSize(64 * 1024);
    server.peer->sendTextMessage(QString(qsizetype(limit + 1), QChar('c')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 10'000));
    // No part of the oversized message may reach the listener.
    EXPECT_TRUE(texts.empty());
}

// The real Phoenix client over this connection: a joined channel receives a broadcast nesting
// 200,000 arrays (400 KB, under the size limit), one for a topic never joined, then a plain one.
TEST_F(QtWebSocketConnectionTest, ThePhoenixClientDropsADeepFrameAndHearsTheNextBroadcast)
{
    using Json = nlohmann::json;
    QtExecutor executor;
    CapturingLogSink log;
    // 200,000 brackets each way make 400,000 bytes, under the 1 MiB limit. The log check below
    // shows the client reports this nesting as an error and drops the frame.
    const std::string deep(200'000, '[');
    const std::string deepEnd(200'000, ']');
    QObject::connect(&server.server, &QWebSocketServer::newConnection, &server.server, [&] {
        QObject::connect(server.peer.get(), &QWebSocket::textMessageReceived, server.peer.get(), [&](const QString& text) {
            const Json frame = Json::parse(text.toStdString());
            // Only join requests are answered; in this array form, index 2 is the topic and index
            // 3 is the event.
            if (frame[3] != "phx_join")
                return;
            const std::string topic = frame[2];
            const auto send = [&](const std::string& message) { server.peer->sendTextMessage(QString::fromStdString(message)); };
            // The reply reuses the request's first two fields, so the client can match it to its
            // join.
            send(Json{frame[0], frame[1], topic, "phx_reply", {{"status", "ok"}, {"response", Json::object()}}}.dump());
            for (const std::string& target : {topic, std::string("realtime:never-joined")})
                send(R"([null,null,")" + target + R"(","broadcast",{"event":"status_changed","payload":)" + deep +
                     deepEnd + "}]");
            // The plain broadcast the test waits for; receiving it shows the deep frames did not
            // stop the stream.
            send(Json{nullptr, nullptr, topic, "broadcast", {{"event", "status_changed"}, {"payload", {{"n", 1}}}}}.dump());
        });
    });
    // Each connection the client opens comes from this factory as a new QtWebSocketConnection.
    PhoenixRealtimeClient client(executor, [] { return std::make_unique<QtWebSocketConnection>(); },
                                 "http://127.0.0.1:" + std::to_string(server.server.serverPort()) + "/realtime/v1",
                                 RealtimeClientOptions{.apiKey = "k"}, log);
    auto channel = client.channel("desktop:device-9", false);
    auto broadcasts = channel->broadcastStream("status_changed");
    auto joining = spawn(executor, channel->subscribe());
    // next is spawned before any frame arrives, so it waits for the first status_changed broadcast
    // the channel delivers.
    auto heard = spawn(executor, broadcasts.next());

    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.isDone(); }, 10'000));
    ASSERT_TRUE(joining.isDone());
    joining.result();
    // The plain broadcast's payload appears here as compact JSON, and neither deep frame was
    // delivered in its place.
    EXPECT_EQ(heard.result(), (RealtimeBroadcast{"status_changed", R"({"n":1})"}));
    // The exact count pins the logging down: any further entry would fail here.
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[1].level, LogLevel::error);
    EXPECT_FALSE(server.peerGone) << "the connection goes on";
}

}  // namespace
