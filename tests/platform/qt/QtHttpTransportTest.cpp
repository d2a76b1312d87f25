#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace zelmor;
using zelmor::testing::LoopbackHttpServer;

namespace {

// Runs the Qt event loop until the request's task has finished (a safety net stops a hang).
class QtHttpTransportTest : public ::testing::Test {
protected:
    TaskHandle<HttpResponse> run(HttpRequest request, std::function<void(TaskHandle<HttpResponse>&)> whileRunning = {})
    {
        auto handle = spawn(executor, transport.send(std::move(request)));
        auto watch = [](TaskHandle<HttpResponse> task) -> Task<> {
            try {
                co_await task;
            } catch (...) {
            }
            QCoreApplication::quit();
        };
        spawn(executor, watch(handle));
        if (whileRunning)
            whileRunning(handle);
        QTimer::singleShot(10'000, &app, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(app.exec(), 0) << "request never finished";
        return handle;
    }

    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    QtHttpTransport transport;
    LoopbackHttpServer server;
};

}  // namespace

TEST_F(QtHttpTransportTest, RoundTripKeepsMethodHeadersBodyAndScriptedAnswer)
{
    server.script("POST", "/api/echo", {201, {{"X-Answer", "yes"}}, R"({"ok":true})", "application/json", false});
    HttpRequest request{"POST", server.baseUrl() + "/api/echo?q=a%26b", {{"x-desktop-token", "tok"}}, "payload", 5};

    auto handle = run(request);
    const HttpResponse& response = handle.result();
    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(response.header("x-answer"), "yes");
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    EXPECT_EQ(response.body, R"({"ok":true})");

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/api/echo?q=a%26b");
    EXPECT_EQ(received[0].query.find("q")->second, "a&b");
    EXPECT_EQ(received[0].header("x-desktop-token"), "tok");
    EXPECT_EQ(received[0].body, "payload");
}

TEST_F(QtHttpTransportTest, ErrorStatusIsAResponse)
{
    server.script("GET", "/missing", {503, {}, "down", "text/plain", false});
    auto handle = run({"GET", server.baseUrl() + "/missing", {}, "", 5});
    EXPECT_EQ(handle.result().statusCode, 503);
    EXPECT_EQ(handle.result().body, "down");
}

TEST_F(QtHttpTransportTest, SilentServerTimesOut)
{
    server.script("GET", "/slow", {200, {}, "", "text/plain", true});
    auto handle = run({"GET", server.baseUrl() + "/slow", {}, "", 0.2});
    try {
        handle.result();
        FAIL() << "expected a time-out";
    } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.kind, HttpTransportError::Kind::timedOut);
    }
}

TEST_F(QtHttpTransportTest, CancellingTheTaskAbortsTheRequest)
{
    server.script("GET", "/slow", {200, {}, "", "text/plain", true});
    auto handle = run({"GET", server.baseUrl() + "/slow", {}, "", 30}, [this](TaskHandle<HttpResponse>& task) {
        QTimer::singleShot(50, &app, [task] { task.cancel(); });
    });
    EXPECT_THROW(handle.result(), CancellationError);
}

TEST_F(QtHttpTransportTest, RefusedConnectionAndBadUrlAreTransportErrors)
{
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const struct {
        std::string url;
        HttpTransportError::Kind kind;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpTransportError::Kind::cannotConnect},
        {"not a url", HttpTransportError::Kind::invalidUrl},
    };
    for (const auto& c : cases) {
        auto handle = run({"GET", c.url, {}, "", 5});
        try {
            handle.result();
            ADD_FAILURE() << c.url << " succeeded";
        } catch (const HttpTransportError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.url;
        }
    }
}
