/*
 * Runs the production realtime session against a local Phoenix-style WebSocket server and checks
 * the connection URL, the join frame, the event count and the failure when the connection drops.
 * The server records the request path and query, parses every text frame as a JSON array, and
 * answers a `phx_join` with an ok reply followed by one broadcast. The session's settings lookup
 * points it at that server. The test waits for handler runs, inspects what was recorded, then
 * aborts the socket and expects the task to end with `RealtimeError`.
 */
#include "async/TaskHandle.h"
#include "link/DesktopRealtime.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtWebSocketConnection.h"
#include "platform/realtime/PhoenixRealtimeClient.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace zelmor;
using Json = nlohmann::json;

namespace {

// The production session against a Phoenix server on 127.0.0.1 that accepts the join, sends one
// broadcast and then drops the connection.
TEST(RealtimeLoopback, JoinsHearsABroadcastAndFailsWhenTheServerDrops)
{
    int argc = 0;
    // Qt's event loop needs an application object; `QTest::qWaitFor` below spins it so the
    // server's and client's signals are delivered.
    QCoreApplication app(argc, nullptr);
    QtExecutor executor;
    StderrLogSink log;
    QWebSocketServer server("zelmor-realtime-test", QWebSocketServer::NonSecureMode);
    // Port 0 lets the OS choose a free port, which `serverPort()` reads back when building the
    // base URL.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QWebSocket> peer;
    std::string requestTarget;
    std::vector<Json> frames;
    QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] {
        peer.reset(server.nextPendingConnection());
        requestTarget = peer->requestUrl().path().toStdString() + "?" + peer->requestUrl().query().toStdString();
        QObject::connect(peer.get(), &QWebSocket::textMessageReceived, peer.get(), [&](const QString& text) {
            const Json frame = Json::parse(text.toStdString());
            frames.push_back(frame);
            // Frames are indexed as [join_ref, ref, topic, event, payload]. Only the join gets an
            // answer; any other frame is just recorded.
            if (frame[3] != "phx_join")
                return;
            // Echoing the join's two refs and topic lets the client match this reply to its join.
            // The broadcast carries null refs because it answers no request.
            const Json reply = {frame[0], frame[1], frame[2], "phx_reply", {{"status", "ok"}, {"response", Json::object()}}};
            const Json broadcast = {nullptr, nullptr, frame[2], "broadcast",
                                    {{"type", "broadcast"}, {"event", "status_changed"}, {"payload", Json::object()}}};
            peer->sendTextMessage(QString::fromStdString(reply.dump()));
            peer->sendTextMessage(QString::fromStdString(broadcast.dump()));
        });
    });

    const std::string base = "http://127.0.0.1:" + std::to_string(server.serverPort());
    auto session = DesktopRealtime::defaultSession(
        executor,
        [&executor, &log](std::string url, RealtimeClientOptions options) {
            // Each call builds a fresh `QtWebSocketConnection`, so every client gets its own
            // socket.
            return std::make_shared<PhoenixRealtimeClient>(
                executor, [] { return std::make_unique<QtWebSocketConnection>(); }, std::move(url), std::move(options),
                log);
        },
        [&base](std::string_view name) -> std::optional<std::string> {
            if (name == "ZELMOR_DESKTOP_SUPABASE_URL")
                return base;
            if (name == "ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY")
                return "sb_publishable_loopback";
            return std::nullopt;
        });
    int events = 0;
    auto task = spawn(executor, session("device-9", [&events]() -> Task<void> {
                          ++events;
                          co_return;
                      }));

    // The server sends only the join reply and one broadcast, yet the handler must run twice
    // within ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return events == 2; }, 10'000));
    EXPECT_EQ(requestTarget, "/realtime/v1/websocket?apikey=sb_publishable_loopback&vsn=2.0.0");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0][2], "realtime:desktop:device-9");
    EXPECT_EQ(frames[0][4]["access_token"], "sb_publishable_loopback");
    EXPECT_EQ(frames[0][4].value("version", ""), "2.0.0");
    // While the connection stays up, the session task keeps running.
    EXPECT_FALSE(task.isDone());

    // `abort` drops the socket without a close handshake, which must make the session task finish
    // by throwing.
    peer->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isDone(); }, 10'000));
    EXPECT_THROW(task.result(), RealtimeError);
}

}  // namespace
