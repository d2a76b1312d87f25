/*
 * Sends real requests through QtHttpTransport to loopback servers and checks what comes back. The
 * servers are either scripted ones that record what they receive, or raw ones that send fixed
 * bytes. The fixture's run spawns the request on a QtExecutor, spawns a watcher that quits the
 * event loop once the request task ends however it ends, and then runs the loop. Results and
 * failures are read afterwards from the returned handle, where transport failures surface as
 * HttpTransportError with a kind. Between them the tests cover framing, time limits, size limits,
 * header rules, redirects and cancellation.
 */
#include "async/TaskHandle.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawLoopbackServer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace zelmor;
using zelmor::testing::LoopbackHttpServer;
using zelmor::testing::RawLoopbackServer;

namespace {

// Runs the Qt event loop until the request's task has finished (a safety net stops a hang).
class QtHttpTransportTest : public ::testing::Test {
protected:
    // whileRunning runs after both tasks are spawned but before the loop starts, so it can
    // schedule things, such as a cancel, that act during the request.
    TaskHandle<HttpResponse> run(HttpRequest request, std::function<void(TaskHandle<HttpResponse>&)> whileRunning = {})
    {
        auto handle = spawn(executor, transport.send(std::move(request)));
        // The watcher swallows the request's outcome so that a failed or cancelled request still
        // quits the loop; the outcome stays in the handle.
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
        // Exiting with 1 after 10 s makes a request that hangs fail the EXPECT below instead of
        // blocking the whole test run.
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
    // %26 must reach the server undecoded in the target, and the server's own parsing turns it
    // into the single value "a&b".
    HttpRequest request{"POST", server.baseUrl() + "/api/echo?q=a%26b", {{"x-desktop-token", "tok"}}, "payload", 5};

    auto handle = run(request);
    const HttpResponse& response = handle.result();
    EXPECT_EQ(response.statusCode, 201);
    // The reply's header was set as "X-Answer", so this lookup checks that header names match
    // regardless of case.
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
    // The 0.2 s limit is the request's last field; this script's final true keeps the server from
    // finishing its answer in that time.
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
    // The 30 s limit cannot fire first; the only way out after 50 ms is the cancel, which must
    // surface as CancellationError.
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
        // The port was bound and then released when gone went out of scope, so a connection to it
        // is expected to be refused.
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

namespace {

// This returns nullopt only when the request succeeded; any other exception type passes through to
// the test.
std::optional<HttpTransportError::Kind> failureKind(const TaskHandle<HttpResponse>& handle)
{
    try {
        handle.result();
    } catch (const HttpTransportError& error) {
        return error.kind;
    }
    return std::nullopt;
}

}  // namespace

TEST_F(QtHttpTransportTest, AnAnswerCutShortIsATransportFailure)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const struct {
        std::string name;
        std::string answer;
        bool holdOpen;
        HttpTransportError::Kind kind;
    } cases[] = {
        {"body cut off", head + "Content-Length: 1000\r\n\r\n{\"result\":{\"data\":{\"status\":\"ok\"", false,
         HttpTransportError::Kind::connectionLost},
        {"silent after the headers", head + "Content-Length: 10\r\n\r\n", true, HttpTransportError::Kind::timedOut},
        {"silent part way", head + "Content-Length: 10\r\n\r\n{\"a\"", true, HttpTransportError::Kind::timedOut},
    };
    // The first case announces 1000 bytes, then closes after far fewer, so it is connectionLost.
    // The other two cases hold the socket open, so the 0.3 s limit turns them into timedOut.
    for (const auto& c : cases) {
        RawLoopbackServer raw(c.answer, c.holdOpen);
        auto handle = run({"GET", raw.baseUrl() + "/", {}, std::nullopt, 0.3});
        EXPECT_EQ(failureKind(handle), c.kind) << c.name;
    }
}

TEST_F(QtHttpTransportTest, AnAnswerWithoutBodyIsToldFromAnEmptyOne)
{
    // With no Content-Length and Connection: close, the answer has no body at all, which must come
    // back as nullopt rather than as "".
    RawLoopbackServer unframed("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
    auto none = run({"GET", unframed.baseUrl() + "/", {}, std::nullopt, 5});
    EXPECT_EQ(none.result().statusCode, 200);
    EXPECT_EQ(none.result().body, std::nullopt);

    server.script("GET", "/empty", {200, {}, "", "application/json", false});
    auto empty = run({"GET", server.baseUrl() + "/empty", {}, std::nullopt, 5});
    EXPECT_EQ(empty.result().statusCode, 200);
    EXPECT_EQ(empty.result().body, "");

    server.script("DELETE", "/gone", {204, {}, "", "application/json", false});
    auto noContent = run({"DELETE", server.baseUrl() + "/gone", {}, std::nullopt, 5});
    EXPECT_EQ(noContent.result().statusCode, 204);
    // A 204 has no body by definition, so it comes back as nullopt even though the script gives
    // "".
    EXPECT_EQ(noContent.result().body, std::nullopt);
}

TEST_F(QtHttpTransportTest, ACompressedAnswerComesUnpacked)
{
    // The length is passed explicitly because the bytes contain zeros, which would end a plain C
    // string early.
    const std::string packed("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\xce\xcf\x2d\x28\x4a\x2d\x2e\x4e"
                             "\x4d\x51\xb2\x2a\x29\x2a\x4d\xad\x05\x00\xf1\xea\x39\x95\x13\x00\x00\x00",
                             39);
    // Content-Length counts the packed bytes; the test expects the body already unpacked.
    RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 39\r\n\r\n" + packed);
    auto handle = run({"GET", raw.baseUrl() + "/", {}, std::nullopt, 5});
    EXPECT_EQ(handle.result().body, R"({"compressed":true})");
}

TEST_F(QtHttpTransportTest, ContentLengthGoesOnlyWithABody)
{
    server.script("GET", "/status", {200, {}, "{}", "application/json", false});
    server.script("POST", "/empty", {200, {}, "{}", "application/json", false});
    run({"GET", server.baseUrl() + "/status", {}, std::nullopt, 5});
    run({"POST", server.baseUrl() + "/empty", {}, "", 5});

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].headers.count("content-length"), 0u);
    // A GET with a nullopt body sends no Content-Length, while a POST with "" sends "0"; the two
    // are kept apart.
    EXPECT_EQ(received[1].header("content-length"), "0");
}

TEST_F(QtHttpTransportTest, RepeatedHeaderNamesGoOutAsOneFieldJoinedByComma)
{
    server.script("GET", "/tags", {200, {}, "{}", "application/json", false});
    // Names are matched regardless of case and merged in the order they were first seen, so "a"
    // comes before "b".
    run({"GET", server.baseUrl() + "/tags", {{"X-Tag", "a"}, {"Other", "c"}, {"x-tag", "b"}}, std::nullopt, 5});

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].headers.count("x-tag"), 1u);
    EXPECT_EQ(received[0].header("x-tag"), "a, b");
    EXPECT_EQ(received[0].header("other"), "c");
}

TEST_F(QtHttpTransportTest, UnsafeHeadersAndMethodsAreRefusedBeforeAnythingIsSent)
{
    server.script("GET", "/", {200, {}, "{}", "application/json", false});
    const struct {
        std::string name;
        std::string method;
        HttpHeader header;
    } cases[] = {
        {"CR LF in a value", "GET", {"x-desktop-token", "tok\r\nX-Injected: 1"}},
        {"LF in a value", "GET", {"X-Note", "one\ntwo"}},
        {"NUL in a value", "GET", {"X-Note", std::string("cut\0short", 9)}},
        {"space in a name", "GET", {"X Note", "v"}},
        {"colon in a name", "GET", {"X-Note:", "v"}},
        {"empty name", "GET", {"", "v"}},
        {"line break in a method", "GET / HTTP/1.1\r\nX-Injected: 1\r\n", {"X-Note", "v"}},
    };
    for (const auto& c : cases) {
        // Each case must fail as invalidRequest without any bytes reaching the server; the check
        // after the loop confirms nothing arrived.
        auto handle = run({c.method, server.baseUrl() + "/", {c.header}, std::nullopt, 5});
        EXPECT_EQ(failureKind(handle), HttpTransportError::Kind::invalidRequest) << c.name;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(QtHttpTransportTest, ARedirectToAnotherOriginIsTheAnswerItself)
{
    LoopbackHttpServer elsewhere;
    elsewhere.script("GET", "/landing", {200, {}, "{}", "application/json", false});
    server.script("GET", "/moved", {302, {{"Location", elsewhere.baseUrl() + "/landing"}}, "moved", "text/plain", false});

    // A 302 to another origin is not followed, so the token header never reaches elsewhere; the
    // redirect itself is the result.
    auto handle = run({"GET", server.baseUrl() + "/moved", {{"x-desktop-token", "tok"}}, std::nullopt, 5});
    EXPECT_EQ(handle.result().statusCode, 302);
    EXPECT_EQ(handle.result().header("Location"), elsewhere.baseUrl() + "/landing");
    EXPECT_EQ(handle.result().body, "moved");
    EXPECT_TRUE(elsewhere.requests().empty()) << "the token reached another origin";

    server.script("GET", "/landing", {200, {}, "here", "text/plain", false});
    // A relative Location stays on the same origin, and that redirect is followed: the result is
    // the landing page's 200.
    server.script("GET", "/nearby", {302, {{"Location", "/landing"}}, "", "text/plain", false});
    auto sameOrigin = run({"GET", server.baseUrl() + "/nearby", {}, std::nullopt, 5});
    EXPECT_EQ(sameOrigin.result().statusCode, 200);
    EXPECT_EQ(sameOrigin.result().body, "here");
}

TEST_F(QtHttpTransportTest, AnAnswerLongerThanTheLimitFails)
{
    const std::string body(1000, 'x');
    server.script("GET", "/big", {200, {}, body, "text/plain", false});
    // The limit is inclusive: 1000 bytes pass with a limit of 1000. With 999, the announced
    // Content-Length alone is enough to fail.
    auto atLimit = run({"GET", server.baseUrl() + "/big", {}, std::nullopt, 5, 1000});
    EXPECT_EQ(atLimit.result().body, body);
    auto announced = run({"GET", server.baseUrl() + "/big", {}, std::nullopt, 5, 999});
    EXPECT_EQ(failureKind(announced), HttpTransportError::Kind::responseTooLarge);

    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each chunk is 0x1f4 = 500 bytes, so four chunks give 2000 bytes against a limit of 1500.
    // With no length announced up front, the limit must be caught while the body streams in.
    for (int i = 0; i < 4; ++i)
        chunked += "1f4\r\n" + std::string(500, 'y') + "\r\n";
    RawLoopbackServer unannounced(chunked + "0\r\n\r\n");
    auto streamed = run({"GET", unannounced.baseUrl() + "/", {}, std::nullopt, 5, 1500});
    EXPECT_EQ(failureKind(streamed), HttpTransportError::Kind::responseTooLarge);
}

// A server that answers with a long body, one byte every 50 ms: never silent for long, never done.
TEST_F(QtHttpTransportTest, ADrippingServerEndsAtTheTotalDeadline)
{
    QTcpServer dripping;
    ASSERT_TRUE(dripping.listen(QHostAddress::LocalHost, 0));
    QTimer drip;
    QObject::connect(&dripping, &QTcpServer::newConnection, &dripping, [&] {
        QTcpSocket* peer = dripping.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, &drip] {
            peer->readAll();
            // The request may come in several reads; the timer being active means the headers have
            // already gone out, so the answer starts only once.
            if (drip.isActive())
                return;
            peer->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n");
            QObject::connect(&drip, &QTimer::timeout, peer, [peer] { peer->write("x"); });
            // One byte every 50 ms keeps the connection from going silent, but 100000 bytes would
            // take 5000 s, so only the total deadline can end it.
            drip.start(50);
        });
    });
    auto handle = run({"GET", "http://127.0.0.1:" + std::to_string(dripping.serverPort()) + "/", {}, std::nullopt, 0.3});
    try {
        handle.result();
        FAIL() << "expected a time-out";
    } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.kind, HttpTransportError::Kind::timedOut);
        // The error's message text is checked exactly as it is written.
        EXPECT_STREQ(error.what(), "the answer took longer than 1 s in all");
    }
}
