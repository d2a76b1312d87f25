// The real binary against a hostile realtime server: a broadcast nesting 200,000 arrays and a frame
// far over the size limit neither take the application down nor stop it listening.
#include "AppProcess.h"
#include "StoredSettings.h"

#include "support/LoopbackHttpServer.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace zelmor::e2e {
namespace {

using testing::LoopbackHttpServer;
using Json = nlohmann::json;

// Wraps `data` in the link API's {"result":{"data":…}} envelope, serialised as the response body;
// the response's other fields keep their defaults.
LoopbackHttpServer::Response linkAnswer(Json data)
{
    LoopbackHttpServer::Response response;
    response.body = Json{{"result", {{"data", std::move(data)}}}}.dump();
    return response;
}

// A Phoenix server that accepts every join and keeps the topic joined last.
class RealtimeServer {
public:
    // Listening on port 0 lets the system pick a free loopback port, which baseUrl() reports;
    // failing to listen throws, so the test stops before starting the app.
    RealtimeServer()
    {
        if (!server_.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen");
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            // Only the latest connection is kept: a reconnect replaces `peer_` and deletes the
            // earlier socket, so send() always targets the newest client.
            peer_.reset(server_.nextPendingConnection());
            QObject::connect(peer_.get(), &QWebSocket::textMessageReceived, peer_.get(), [this](const QString& text) {
                // Phoenix frames are arrays [join_ref, ref, topic, event, payload]; anything but a
                // join is ignored.
                const Json frame = Json::parse(text.toStdString());
                if (frame[3] != "phx_join")
                    return;
                topic_ = frame[2];
                joinPayload_ = frame[4];
                ++joins_;
                // The reply repeats the join's join_ref and ref so the client can match it to its
                // join.
                send(Json{frame[0], frame[1], topic_, "phx_reply", {{"status", "ok"}, {"response", Json::object()}}}.dump());
            });
            // Counted on every disconnect, which the test uses to tell a dropped frame from a
            // dropped connection.
            QObject::connect(peer_.get(), &QWebSocket::disconnected, peer_.get(), [this] { ++drops_; });
        });
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    int joins() const { return joins_; }
    const Json& joinPayload() const { return joinPayload_; }
    int drops() const { return drops_; }

    // Needs a client to have connected first: `peer_` is null until then.
    void send(const std::string& text) { peer_->sendTextMessage(QString::fromStdString(text)); }
    void sendInOneFrame(const std::string& text)
    {
        // Setting the frame size to the whole message stops the socket from splitting it, so the
        // app meets one frame of that size.
        peer_->setOutgoingFrameSize(text.size());
        send(text);
    }
    // A "status_changed" broadcast on the joined topic carrying `payload` (JSON text).
    std::string broadcast(const std::string& payload) const
    {
        // Built by string splicing rather than through Json so the 200,000-deep payload is never
        // parsed here; `topic_` goes in unescaped and must not contain a quote.
        return R"([null,null,")" + topic_ + R"(","broadcast",{"type":"broadcast","event":"status_changed","payload":)" +
               payload + "}]";
    }

private:
    QWebSocketServer server_{"zelmor-hostile-realtime", QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> peer_;
    std::string topic_;
    Json joinPayload_;
    int joins_ = 0;
    int drops_ = 0;
};

TEST(HostileRealtimeTest, TheAppSurvivesADeepAndAHugeFrameAndListensOn)
{
    AppHome home;
    storeReturningUser(home, 51.5074, -0.1278, "London");
    const Json device = {{"id", "device-1"}, {"displayName", "Studio"}, {"localizedName", "amal"}, {"platform", "macos"}};
    LoopbackHttpServer linkApi;
    linkApi.script("POST", "/api/trpc/desktopLink.registerDevice", linkAnswer({{"status", "created"}, {"device", device}}));
    linkApi.script("GET", "/api/trpc/desktopLink.getStatus",
                   linkAnswer({{"status", {{"status", "unlinked"}, {"device", device}}}}));
    // Each getStatus request adds 1, as the comparison's bool converts to 0 or 1.
    const auto statusReads = [&linkApi] {
        int count = 0;
        for (const auto& request : linkApi.requests())
            count += request.path == "/api/trpc/desktopLink.getStatus";
        return count;
    };
    RealtimeServer realtime;
    auto environment = home.environment();
    environment.insert("ZELMOR_DESKTOP_API_BASE_URL", QString::fromStdString(linkApi.baseUrl()));
    environment.insert("ZELMOR_DESKTOP_SUPABASE_URL", QString::fromStdString(realtime.baseUrl()));
    environment.insert("ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_loopback");
    AppProcess app(environment);

    // The launch reads the status once, the join once more.
    ASSERT_TRUE(pollUntil([&] { return realtime.joins() == 1 && statusReads() >= 2; }))
        << app.standardError().toStdString();
    const Json& join = realtime.joinPayload();
    EXPECT_EQ(join.value("access_token", ""), "sb_publishable_loopback");
    EXPECT_EQ(join.value("version", ""), "2.0.0");
    // The default is true, so a join without /config/private fails the check instead of passing.
    EXPECT_EQ(join.value(Json::json_pointer("/config/private"), true), false);
    const int readsBefore = statusReads();
    // 200,000 '[' then 200,000 ']' make a 400,000-byte array nested 200,000 deep.
    realtime.send(realtime.broadcast(std::string(200'000, '[') + std::string(200'000, ']')));
    // A well-formed broadcast sent after the deep one: a new status read proves the app still
    // handles frames on this connection.
    realtime.send(realtime.broadcast("{}"));
    // Also stops on exit, so a crash is reported with its stderr instead of a timeout.
    ASSERT_TRUE(pollUntil([&] { return statusReads() > readsBefore || !app.isRunning(); }));
    ASSERT_TRUE(app.isRunning()) << app.standardError().toStdString();
    EXPECT_EQ(realtime.drops(), 0) << "a deep frame is dropped, not the connection";

    // 4 MiB in one frame: the connection ends, and the application connects and joins again.
    realtime.sendInOneFrame(realtime.broadcast('"' + std::string(4 << 20, 'x') + '"'));
    // A second join means the app reconnected after the 4,194,304-byte frame ended the connection.
    ASSERT_TRUE(pollUntil([&] { return realtime.joins() == 2 || !app.isRunning(); }));
    ASSERT_TRUE(app.isRunning()) << app.standardError().toStdString();
    EXPECT_EQ(realtime.drops(), 1);

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_TRUE(app.exitedNormally());
    EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
}  // namespace zelmor::e2e
