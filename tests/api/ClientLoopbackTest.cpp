/*
 * Runs the client against real loopback HTTP servers through the Qt transport and a Qt event loop.
 * Each test scripts a server answer and hands the client call to run, which spawns the call plus a
 * watcher coroutine that ends the event loop once the call finishes. The test then inspects the
 * decoded result or the thrown ClientError, and the requests the server recorded.
 * LoopbackHttpServer answers scripted method and path pairs under a base URL that has its own
 * path. RawLoopbackServer sends fixed bytes, so broken HTTP framing can be tested.
 */
#include "ApiTestSupport.h"

#include "api/Client.h"
#include "api/DesktopTokenMiddleware.h"
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawLoopbackServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

using namespace zelmor;
using namespace zelmor::test;
using zelmor::testing::LoopbackHttpServer;
using zelmor::testing::RawLoopbackServer;
namespace Schemas = zelmor::Components::Schemas;

namespace {

// Catches every exception from the call so the loop is quit on success and failure alike. The
// handle still holds the result or error, so the test reads it after app.exec() returns.
template <class T>
Task<> quitWhenDone(TaskHandle<T> task)
{
    try {
        co_await task;
    } catch (...) {
    }
    QCoreApplication::quit();
}

// The client over the real transport to a loopback server whose base URL has a path of its own.
class ClientLoopbackTest : public ::testing::Test {
protected:
    // Both coroutines are spawned before app.exec() and start once the loop runs. whileRunning
    // lets a test schedule work, such as a cancellation timer, before the loop starts. A normal
    // quit makes exec return 0, while the timer exits with 1, so a call that never ends fails the
    // expectation instead of hanging the suite.
    template <class T>
    TaskHandle<T> run(Task<T> operation,
                      std::type_identity_t<std::function<void(const TaskHandle<T>&)>> whileRunning = {})
    {
        auto handle = spawn(executor, std::move(operation));
        spawn(executor, quitWhenDone(handle));
        if (whileRunning)
            whileRunning(handle);
        QTimer::singleShot(10'000, &app, [] { QCoreApplication::exit(1); });  // safety net only
        EXPECT_EQ(app.exec(), 0) << "the operation never finished";
        return handle;
    }

    // Appended to the server's base URL, so each scripted path must carry it too; this shows
    // operation paths go after the base path rather than replacing it.
    static constexpr const char* prefix = "/zelmor";

    // Declared before app because members are built in declaration order, and QCoreApplication
    // keeps referring to argc for its whole life.
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    LoopbackHttpServer server;
    // The token middleware yields a fixed token at once; every test over this client expects it in
    // the x-desktop-token header.
    Client client{server.baseUrl() + prefix, std::make_shared<QtHttpTransport>(),
                  {std::make_shared<DesktopTokenMiddleware>([] { return immediately("install-token-1"); })}};
};

TEST_F(ClientLoopbackTest, RegistersAndReadsTheDecodedAnswer)
{
    server.script("POST", std::string(prefix) + "/api/trpc/desktopLink.registerDevice",
                  {200, {}, envelope({{"status", "updated"}, {"device", sampleDevice()}}).dump(),
                   "application/json; charset=utf-8", false});
    auto handle = run(client.desktopLink_registerDevice({.body = {{.displayName = "Stüdio/1"}}}));

    const auto* ok = handle.result().ok();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->body.json.result.data.status, Schemas::RegisterDeviceResponse::statusPayload::updated);
    EXPECT_EQ(ok->body.json.result.data.device.id, "device-1");

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    // The expected body is pretty-printed with a two-space indent and escapes "/" as "\/", while
    // the non-ASCII letter goes out unescaped. Content-length is compared with this string's byte
    // size, so that letter counts by its encoded bytes.
    const std::string body = "{\n  \"displayName\" : \"Stüdio\\/1\"\n}";
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(received[0].header("accept"), "application/json");
    EXPECT_EQ(received[0].header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(received[0].header("content-length"), std::to_string(body.size()));
    EXPECT_EQ(received[0].header("x-desktop-token"), "install-token-1");
}

TEST_F(ClientLoopbackTest, ReadsTheLinkedStatusWithABodilessGet)
{
    server.script("GET", std::string(prefix) + "/api/trpc/desktopLink.getStatus",
                  {200, {}, envelope({{"status", sampleLinkedStatus()}}).dump(), "application/json", false});
    auto handle = run(client.desktopLink_getStatus({}));

    const auto* ok = handle.result().ok();
    ASSERT_NE(ok, nullptr);
    // case2() is null when the status holds another alternative, so this assert guards the
    // dereference on the next line.
    ASSERT_NE(ok->body.json.result.data.status.case2(), nullptr);
    EXPECT_EQ(ok->body.json.result.data.status.case2()->salahTimePreferences.userId, "user-1");
    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    // A GET carries no body. The count check shows content-length is absent altogether, which the
    // empty header() value alone would not distinguish from an empty header.
    EXPECT_EQ(received[0].body, "");
    EXPECT_EQ(received[0].header("content-type"), "");
    EXPECT_EQ(received[0].headers.count("content-length"), 0u);
    EXPECT_EQ(received[0].header("x-desktop-token"), "install-token-1");
}

// A 429 is not an error here: it comes back as an undocumented output with the raw body. A 200
// with an HTML content type instead makes result() throw.
TEST_F(ClientLoopbackTest, OtherStatusesAndWrongContentTypesComeBackAsTheyShould)
{
    server.script("POST", std::string(prefix) + "/api/trpc/desktopLink.requestDownloadLink",
                  {429, {{"Retry-After", "30"}}, R"({"error":"slow down"})", "application/json", false});
    auto limited = run(client.desktopLink_requestDownloadLink({.body = {{.email = "a@example.com"}}}));
    const auto* undocumented = limited.result().undocumented();
    ASSERT_NE(undocumented, nullptr);
    EXPECT_EQ(undocumented->statusCode, 429);
    ASSERT_NE(undocumented->payload.body, nullptr);
    EXPECT_EQ(*undocumented->payload.body, R"({"error":"slow down"})");

    server.script("POST", std::string(prefix) + "/api/trpc/desktopLink.signOutDevice",
                  {200, {}, "<html>maintenance</html>", "text/html", false});
    auto page = run(client.desktopLink_signOutDevice({}));
    try {
        page.result();
        FAIL() << "an HTML page is not a sign-out answer";
    } catch (const ClientError& error) {
        EXPECT_NE(error.underlyingAs<UnexpectedContentTypeError>(), nullptr);
    }
}

// The first answer promises 1000 bytes but closes early, so the transport fails and no response is
// recorded in the error context. The second has no length and closes at once, so the response
// exists but has no body.
TEST_F(ClientLoopbackTest, ACutOffAnswerIsATransportFailureAndABodilessOneAMissingBody)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    RawLoopbackServer cutOff(head + "Content-Length: 1000\r\n\r\n{\"result\":{\"data\":{\"status\":");
    RawLoopbackServer bodiless(head + "Connection: close\r\n\r\n");
    // Builds a separate client on the raw server's base URL, with no prefix, and runs one status
    // call through it.
    auto statusFrom = [this](const RawLoopbackServer& raw) {
        Client direct{raw.baseUrl(), std::make_shared<QtHttpTransport>(),
                      {std::make_shared<DesktopTokenMiddleware>([] { return immediately("install-token-1"); })}};
        return run(direct.desktopLink_getStatus({}));
    };

    try {
        statusFrom(cutOff).result();
        FAIL() << "a cut-off answer has no output";
    } catch (const ClientError& error) {
        EXPECT_NE(error.underlyingAs<HttpTransportError>(), nullptr) << error.what();
        EXPECT_FALSE(error.context.response.has_value());
    }
    try {
        statusFrom(bodiless).result();
        FAIL() << "an answer without body has no output";
    } catch (const ClientError& error) {
        EXPECT_NE(error.underlyingAs<MissingResponseBodyError>(), nullptr) << error.what();
    }
}

// Qt ends a chunked body at a chunk size it cannot read, and at a close inside a chunk, and calls
// the answer whole. The transport cannot see the framing, so the client, which needs a whole JSON
// document, never takes what is left for an answer.
TEST_F(ClientLoopbackTest, AChunkedBodyWithABadOrCutChunkIsNoAnswer)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string whole = envelope({{"status", {{"status", "unlinked"}, {"device", sampleDevice()}}}}).dump();
    // "zz" is not a hex chunk size. "1000" announces a longer chunk than is sent, either half the
    // envelope or just "{}". The last case shows that even a remainder that parses as JSON is
    // refused.
    const struct {
        const char* name;
        std::string answer;
    } cases[] = {
        {"bad chunk size", head + "zz\r\n" + whole + "\r\n0\r\n\r\n"},
        {"cut inside a chunk", head + "1000\r\n" + whole.substr(0, whole.size() / 2)},
        {"cut inside a chunk that is JSON so far", head + "1000\r\n{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawLoopbackServer raw(c.answer);
        Client direct{raw.baseUrl(), std::make_shared<QtHttpTransport>(),
                      {std::make_shared<DesktopTokenMiddleware>([] { return immediately("install-token-1"); })}};
        auto handle = run(direct.desktopLink_getStatus({}));
        EXPECT_THROW(handle.result(), ClientError);
    }
}

// The timer fires 50 ms into the loop and cancels the call while it waits on the server. The
// watcher then quits the loop, and result() rethrows the cancellation wrapped in ClientError.
TEST_F(ClientLoopbackTest, CancellingAbortsTheRequestInsideTheClientsError)
{
    server.script("GET", std::string(prefix) + "/api/trpc/desktopLink.getStatus",
                  {200, {}, "", "application/json", true});
    auto handle = run(client.desktopLink_getStatus({}), [this](const auto& task) {
        QTimer::singleShot(50, &app, [task] { task.cancel(); });
    });
    try {
        handle.result();
        FAIL() << "a cancelled call has no output";
    } catch (const ClientError& error) {
        EXPECT_NE(error.underlyingAs<CancellationError>(), nullptr);
    }
}

}  // namespace
