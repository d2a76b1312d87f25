#include "platform/qt/QtWebSocketConnection.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

using namespace zelmor;

namespace {

// A WebSocket server on 127.0.0.1 that keeps what it receives.
class LoopbackWebSocketServer {
public:
    LoopbackWebSocketServer()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            peer.reset(server.nextPendingConnection());
            path = peer->requestUrl().path().toStdString();
            query = peer->requestUrl().query().toStdString();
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
        return {[this] { ++opens; }, [this](std::string text) { texts.push_back(std::move(text)); },
                [this](std::string reason) { closes.push_back(std::move(reason)); }};
    }

    int argc = 0;
    QCoreApplication app{argc, nullptr};
    LoopbackWebSocketServer server;
    QtWebSocketConnection connection;
    int opens = 0;
    std::vector<std::string> texts;
    std::vector<std::string> closes;
};

TEST_F(QtWebSocketConnectionTest, OpensWithPathQueryAndHeaderAndCarriesFramesBothWays)
{
    connection.open(server.url("/realtime/v1/websocket?apikey=k%2B1&vsn=2.0.0"), {{"apikey", "k+1"}}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    EXPECT_EQ(server.path, "/realtime/v1/websocket");
    EXPECT_EQ(server.query, "apikey=k%2B1&vsn=2.0.0");
    EXPECT_EQ(server.apiKey, "k+1");

    connection.sendText(R"(["1","1","realtime:x","phx_join",{}])");
    server.peer->sendTextMessage(R"([null,null,"realtime:x","broadcast",{"event":"é"}])");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.received.empty() && !texts.empty(); }, 5000));
    EXPECT_EQ(server.received[0], R"(["1","1","realtime:x","phx_join",{}])");
    EXPECT_EQ(texts[0], R"([null,null,"realtime:x","broadcast",{"event":"é"}])");

    connection.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peerGone; }, 5000));
    QTest::qWait(20);
    EXPECT_TRUE(closes.empty()) << "a close asked for here is not reported back";
}

TEST_F(QtWebSocketConnectionTest, AnAbruptDropIsReportedOnce)
{
    connection.open(server.url("/ws"), {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1 && server.peer; }, 5000));
    server.peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(closes.size(), 1u);
}

TEST_F(QtWebSocketConnectionTest, AServerThatIsNotThereIsReportedAsAClose)
{
    QTcpServer unused;
    ASSERT_TRUE(unused.listen(QHostAddress::LocalHost, 0));
    const auto port = unused.serverPort();
    unused.close();
    connection.open("ws://127.0.0.1:" + std::to_string(port) + "/ws", {}, listener());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty(); }, 5000));
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(closes.size(), 1u);
}

}  // namespace
