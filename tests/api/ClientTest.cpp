/*
 * Exercises the client against FakeHttpTransport on a ManualExecutor. Each test sets the fake's
 * canned response, failure or delay, runs calls to the end, and checks the requests the fake
 * recorded. Together the tests pin down how each operation goes on the wire and how operation
 * paths join the server URL's path. They also fix the rendering of the Accept header, how a 200
 * answer is judged by content type and envelope, and how other statuses pass through undocumented.
 * Further tests cover what ClientError records, middleware order and token handling, cancellation,
 * and a call outliving its client.
 */
#include "ApiTestSupport.h"

#include "api/Client.h"
#include "api/ClientError.h"
#include "api/DesktopTokenMiddleware.h"
#include "async/TaskHandle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zelmor;
using namespace zelmor::test;
namespace Ops = zelmor::Operations;
namespace Schemas = zelmor::Components::Schemas;

namespace {

// The base URL carries a path. Expected request URLs append operation paths to it, and error
// contexts report it back unchanged.
constexpr const char* server = "https://api.zelmor.test/prefix";

// The token is captured by value, so the lambda owns its copy after the default argument is gone.
std::shared_ptr<ClientMiddleware> tokenMiddleware(std::string token = "install-token-1")
{
    return std::make_shared<DesktopTokenMiddleware>([token] { return immediately(token); });
}

class ClientTest : public ::testing::Test {
protected:
    // Every client shares the fixture's transport, so requests from any client land in the same
    // recorded list.
    Client makeClient(std::string serverURL = server)
    {
        return Client(std::move(serverURL), transport, {tokenMiddleware()});
    }

    // Sets the response the fake returns to all following calls until replaced. The body is stored
    // compact, and JSON is the default content type.
    void answer(int status, Json body, std::vector<HttpHeader> headers = {{"Content-Type", "application/json"}})
    {
        transport->response = HttpResponse{status, std::move(headers), body.dump()};
    }

    ManualExecutor executor;
    std::shared_ptr<FakeHttpTransport> transport = std::make_shared<FakeHttpTransport>();
};

// Awaits a call and drops its value, so operations with different output types fit one
// std::function<Task<>(Client&)> in the table below. An exception from the call still reaches the
// awaiter.
template <class T>
Task<> ignoringOutput(Task<T> task)
{
    co_await std::move(task);
}

// One operation as it goes on the wire.
struct WireCase {
    const char* name;
    std::function<Task<>(Client&)> send;
    const char* method;
    const char* path;
    std::optional<std::string> body;
};

// Each case is sent twice on one client, with the record cleared first, so exactly two requests
// belong to it. The expected header order is Accept, then Content-Type and Content-Length only for
// a bodied request, then the token last. Sign-out takes no input yet still posts "{}" with both
// content headers, and every request carries a 60-second timeout.
TEST_F(ClientTest, EachOperationGoesOnTheWireAsTheServerExpects)
{
    Schemas::UpdateDesktopPrayerPreferencesRequest preferences{
        .madhab = Schemas::UpdateDesktopPrayerPreferencesRequest::madhabPayload::Hanafi,
        .use24HourClock = false};
    const std::vector<WireCase> cases = {
        {"register",
         [](Client& c) {
             return ignoringOutput(c.desktopLink_registerDevice(
                 {.body = {Schemas::RegisterDeviceRequest{
                      .displayName = "Studio", .platform = Schemas::RegisterDeviceRequest::platformPayload::macos}}}));
         },
         "POST", "/api/trpc/desktopLink.registerDevice",
         "{\n  \"displayName\" : \"Studio\",\n  \"platform\" : \"macos\"\n}"},
        {"pairing",
         [](Client& c) {
             return ignoringOutput(c.desktopLink_createPairingSession({.body = {{.posthogDistinctId = "ph/1"}}}));
         },
         "POST", "/api/trpc/desktopLink.createPairingSession", "{\n  \"posthogDistinctId\" : \"ph\\/1\"\n}"},
        {"status", [](Client& c) { return ignoringOutput(c.desktopLink_getStatus({})); }, "GET",
         "/api/trpc/desktopLink.getStatus", std::nullopt},
        {"preferences",
         [preferences](Client& c) {
             return ignoringOutput(c.desktopLink_updateDesktopPrayerPreferences({.body = {preferences}}));
         },
         "POST", "/api/trpc/desktopLink.updateDesktopPrayerPreferences",
         "{\n  \"madhab\" : \"Hanafi\",\n  \"use24HourClock\" : false\n}"},
        {"sign out", [](Client& c) { return ignoringOutput(c.desktopLink_signOutDevice({})); }, "POST",
         "/api/trpc/desktopLink.signOutDevice", "{}"},
        {"download link",
         [](Client& c) {
             return ignoringOutput(c.desktopLink_requestDownloadLink({.body = {{.email = "amal@example.com"}}}));
         },
         "POST", "/api/trpc/desktopLink.requestDownloadLink", "{\n  \"email\" : \"amal@example.com\"\n}"},
    };
    Client client = makeClient();
    for (const auto& c : cases) {
        transport->requests.clear();
        runToEnd(executor, c.send(client));
        runToEnd(executor, c.send(client));
        ASSERT_EQ(transport->requests.size(), 2u) << c.name;
        const HttpRequest& request = transport->requests[0];
        EXPECT_EQ(request.method, c.method) << c.name;
        EXPECT_EQ(request.url, std::string(server) + c.path) << c.name;
        EXPECT_EQ(request.timeoutSeconds, 60) << c.name;
        std::vector<HttpHeader> headers{{"Accept", "application/json"}};
        if (c.body) {
            headers.push_back({"Content-Type", "application/json; charset=utf-8"});
            headers.push_back({"Content-Length", std::to_string(c.body->size())});
        }
        headers.push_back({"x-desktop-token", "install-token-1"});
        EXPECT_EQ(request.headers, headers) << c.name;
        EXPECT_EQ(request.body, c.body) << c.name;
        // Sending identical input again must give identical bytes, for example the same key order
        // in the JSON.
        EXPECT_EQ(transport->requests[1].body, request.body) << c.name << ": the same content gives the same bytes";
    }
}

// The operation path is appended to the base path as written. A trailing slash therefore yields a
// doubled slash, and a query or fragment on the base URL is dropped rather than kept before or
// after the path.
TEST_F(ClientTest, OperationPathsFollowTheServerURLsPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://api.zelmor.test", "https://api.zelmor.test/api/trpc/desktopLink.getStatus"},
        {"https://api.zelmor.test/", "https://api.zelmor.test//api/trpc/desktopLink.getStatus"},
        {"http://127.0.0.1:8080/v2/base", "http://127.0.0.1:8080/v2/base/api/trpc/desktopLink.getStatus"},
        {"https://api.zelmor.test/p?key=1", "https://api.zelmor.test/p/api/trpc/desktopLink.getStatus"},
        {"https://api.zelmor.test/p#top", "https://api.zelmor.test/p/api/trpc/desktopLink.getStatus"},
    };
    for (const auto& [serverURL, expected] : cases) {
        transport->requests.clear();
        Client client = makeClient(serverURL);
        runToEnd(executor, ignoringOutput(client.desktopLink_getStatus({})));
        ASSERT_EQ(transport->requests.size(), 1u);
        EXPECT_EQ(transport->requests[0].url, expected) << serverURL;
    }
}

// JSON is recognised only for the bare type, in any letter case; once parameters follow, isJson()
// is false but rawValue() keeps the text. Quality values render as "; q=" plus the value, and zero
// renders as "0.0". Values outside 0 to 1, or NaN, throw invalid_argument.
TEST(AcceptHeader, RendersTheAcceptList)
{
    EXPECT_TRUE(AcceptableContentType("APPLICATION/JSON").isJson());
    AcceptableContentType withCharset("application/json; charset=utf-8");
    EXPECT_FALSE(withCharset.isJson());
    EXPECT_EQ(withCharset.rawValue(), "application/json; charset=utf-8");
    EXPECT_EQ(AcceptableContentType("Application/Json"), AcceptableContentType::json());
    EXPECT_EQ(AcceptableContentType::allCases(), std::vector{AcceptableContentType::json()});

    Ops::AcceptHeaders defaults;
    ASSERT_EQ(defaults.accept.size(), 1u);
    EXPECT_EQ(defaults.accept[0].rendered(), "application/json");
    EXPECT_EQ((AcceptHeaderContentType{AcceptableContentType("text/plain"), QualityValue(0.25)}).rendered(),
              "text/plain; q=0.25");
    EXPECT_EQ((AcceptHeaderContentType{AcceptableContentType::json(), QualityValue(0)}).rendered(),
              "application/json; q=0.0");
    // The quality is held to three decimal places, so 0.0004 becomes 0.
    EXPECT_EQ(QualityValue(0.0004), QualityValue(0));
    for (double bad : {-0.1, 1.01, std::nan("")})
        EXPECT_THROW(QualityValue{bad}, std::invalid_argument);
}

// A custom entry goes after the default JSON entry, and the list is joined with ", " into one
// Accept header, which is still the first header.
TEST_F(ClientTest, ACustomAcceptListIsJoinedWithCommas)
{
    Client client = makeClient();
    Ops::desktopLink_getStatus::Input input;
    input.headers.accept.push_back({AcceptableContentType("text/plain"), QualityValue(0.5)});
    runToEnd(executor, ignoringOutput(client.desktopLink_getStatus(input)));
    EXPECT_EQ(transport->requests.at(0).headers.at(0), (HttpHeader{"Accept", "application/json, text/plain; q=0.5"}));
}

// A 200 answer to the download-link request, and what comes of it.
struct AnswerCase {
    const char* name;
    std::optional<std::string> contentType;
    std::string body;
    Outcome outcome;  // `decoded`, or how the decoding failed
    // The keys from the top of the document down to where decoding failed; empty means the top
    // level.
    CodingPath path;
    // When set, the content type is refused before the body is read, whatever outcome says.
    bool wrongContentType = false;
};

// Only a concrete type other than JSON is refused, such as text/html, text/plain or
// application/problem+json. A missing or empty content type is accepted, and so are wildcards, a
// bare type, capitals, parameters and padding. In the envelope, extra members are ignored and keys
// are matched case-sensitively. A missing key gives keyNotFound and null gives valueNotFound,
// while a wrong shape gives typeMismatch. Unparseable text and an unknown status value give
// dataCorrupted.
TEST_F(ClientTest, JudgesEnvelopeAndContentTypeOfA200Answer)
{
    const std::string sent = R"({"result":{"data":{"status":"sent"}}})";
    const std::vector<AnswerCase> cases = {
        {"no content type", std::nullopt, sent, Outcome::decoded, {}},
        {"JSON with charset", "application/json; charset=utf-8", sent, Outcome::decoded, {}},
        {"JSON in capitals", "APPLICATION/JSON", sent, Outcome::decoded, {}},
        {"any type", "*/*", sent, Outcome::decoded, {}},
        {"any subtype", "text/*", sent, Outcome::decoded, {}},
        {"wildcard type", "*/json", sent, Outcome::decoded, {}},
        {"no subtype", "application", sent, Outcome::decoded, {}},
        {"empty field", "", sent, Outcome::decoded, {}},
        {"padded", "  application/json  ; charset=utf-8", sent, Outcome::decoded, {}},
        {"HTML page", "text/html", "<html></html>", Outcome::decoded, {}, true},
        {"plain text", "text/plain; charset=utf-8", sent, Outcome::decoded, {}, true},
        {"problem JSON", "application/problem+json", sent, Outcome::decoded, {}, true},
        {"extra members at both levels",
         "application/json",
         R"({"id":null,"result":{"type":"data","data":{"status":"sent","extra":1}}})",
         Outcome::decoded,
         {}},
        {"data without result", "application/json", R"({"data":{"status":"sent"}})", Outcome::keyNotFound, {"result"}},
        {"empty result", "application/json", R"({"result":{}})", Outcome::keyNotFound, {"result", "data"}},
        {"null result", "application/json", R"({"result":null})", Outcome::valueNotFound, {"result"}},
        {"null data", "application/json", R"({"result":{"data":null}})", Outcome::valueNotFound, {"result", "data"}},
        {"Result spelt differently", "application/json", R"({"Result":{"data":{"status":"sent"}}})",
         Outcome::keyNotFound, {"result"}},
        {"DATA spelt differently", "application/json", R"({"result":{"DATA":{"status":"sent"}}})",
         Outcome::keyNotFound, {"result", "data"}},
        {"result an array", "application/json", R"({"result":[]})", Outcome::typeMismatch, {"result"}},
        {"top level an array", "application/json", "[]", Outcome::typeMismatch, {}},
        {"top level null", "application/json", "null", Outcome::valueNotFound, {}},
        {"empty body", "application/json", "", Outcome::dataCorrupted, {}},
        {"not JSON", "application/json", "Service Unavailable", Outcome::dataCorrupted, {}},
        {"schema failure inside", "application/json", R"({"result":{"data":{"status":"queued"}}})",
         Outcome::dataCorrupted, {"result", "data", "status"}},
    };
    Client client = makeClient();
    for (const auto& c : cases) {
        std::vector<HttpHeader> headers;
        if (c.contentType)
            headers.push_back({"content-type", *c.contentType});
        transport->response = HttpResponse{200, headers, c.body};
        auto send = [&] { return client.desktopLink_requestDownloadLink({.body = {{.email = "a@example.com"}}}); };
        // Only accepted answers decode; every other case must surface as a ClientError.
        if (c.outcome == Outcome::decoded && !c.wrongContentType) {
            auto output = runToEnd(executor, send());
            ASSERT_NE(output.ok(), nullptr) << c.name;
            EXPECT_EQ(output.ok()->body.json.result.data.status,
                      Schemas::RequestDownloadLinkResponse::statusPayload::sent)
                << c.name;
            continue;
        }
        ClientError error = expectClientError(executor, send());
        EXPECT_EQ(error.context.operationID, "desktopLink_requestDownloadLink") << c.name;
        ASSERT_TRUE(error.context.response.has_value()) << c.name;
        // Even when decoding fails, the error context keeps the response with its raw body.
        EXPECT_EQ(error.context.response->body, c.body) << c.name;
        if (c.wrongContentType) {
            const auto* mismatch = error.underlyingAs<UnexpectedContentTypeError>();
            ASSERT_NE(mismatch, nullptr) << c.name;
            EXPECT_EQ(mismatch->expected, "application/json") << c.name;
            EXPECT_EQ(mismatch->received, *c.contentType) << c.name;
            continue;
        }
        // classify maps the underlying decoding error to an outcome and the coding path where it
        // occurred.
        auto failure = classify(error.underlyingError);
        EXPECT_EQ(failure.outcome, c.outcome) << c.name;
        EXPECT_EQ(failure.path, c.path) << c.name;
    }
}

// A body of nullopt differs from an empty string: nullopt fails as a missing body, while "" above
// is dataCorrupted.
TEST_F(ClientTest, A200AnswerWithoutBodyFailsAsMissingBody)
{
    Client client = makeClient();
    transport->response = HttpResponse{200, {{"Content-Type", "application/json"}}, std::nullopt};
    ClientError error = expectClientError(executor, client.desktopLink_getStatus({}));
    EXPECT_NE(error.underlyingAs<MissingResponseBodyError>(), nullptr);
    ASSERT_TRUE(error.context.response.has_value());
    EXPECT_EQ(error.context.response->body, std::nullopt);
}

// Any status but 200 comes back undocumented, 201 and 204 included, even with a valid envelope and
// a wrong content type. Headers are kept as sent. The body is null only when the response had
// none, so "" stays an empty string.
TEST_F(ClientTest, AnyOtherStatusComesBackUndocumentedAndUnread)
{
    const std::pair<int, std::optional<std::string>> cases[] = {
        {201, R"({"result":{"data":{"status":"sent"}}})"},
        {204, std::nullopt},
        {400, R"({"error":{"message":"bad"}})"},
        {401, "not json at all"},
        {429, ""},
        {500, "<html>oops</html>"},
    };
    Client client = makeClient();
    for (const auto& [status, body] : cases) {
        std::vector<HttpHeader> headers{{"Content-Type", "text/html"}, {"Retry-After", "3"}};
        transport->response = HttpResponse{status, headers, body};
        auto output =
            runToEnd(executor, client.desktopLink_requestDownloadLink({.body = {{.email = "a@example.com"}}}));
        const auto* undocumented = output.undocumented();
        ASSERT_NE(undocumented, nullptr) << status;
        EXPECT_EQ(undocumented->statusCode, status);
        EXPECT_EQ(undocumented->payload.headerFields, headers);
        if (!body)
            EXPECT_EQ(undocumented->payload.body, nullptr) << status;
        else
            EXPECT_EQ(*undocumented->payload.body, *body) << status;
    }
}

// Undocumented outputs compare their bodies by pointer, so the same text in another allocation
// makes two outputs unequal.
TEST(UndocumentedPayload, BodiesCompareByIdentity)
{
    using Output = Ops::desktopLink_getStatus::Output;
    auto body = std::make_shared<const std::string>("same");
    Output a{Output::Undocumented{500, {{{"X", "1"}}, body}}};
    Output sameBody{Output::Undocumented{500, {{{"X", "1"}}, body}}};
    Output equalText{Output::Undocumented{500, {{{"X", "1"}}, std::make_shared<const std::string>("same")}}};
    EXPECT_EQ(a, sameBody);
    EXPECT_NE(a, equalText);
}

// Each operation decodes data from the result.data envelope. The pairing expiry text becomes
// seconds since the epoch through the date transcoder.
TEST_F(ClientTest, DecodesEveryOperationsAnswerFromItsEnvelope)
{
    Client client = makeClient();

    answer(200, envelope({{"status", "created"}, {"device", sampleDevice()}}));
    auto registered = runToEnd(executor, client.desktopLink_registerDevice({.body = {{.displayName = "Studio"}}}));
    EXPECT_EQ(registered.ok()->body.json.result.data.device.id, "device-1");

    answer(200,
           envelope({{"pairing", {{"pairingToken", "pt"}, {"qrUrl", "u"}, {"expiresAt", "2025-03-01T12:34:56Z"}}}}));
    auto pairing = runToEnd(executor, client.desktopLink_createPairingSession({}));
    EXPECT_EQ(pairing.ok()->body.json.result.data.pairing.expiresAt, 1'740'832'496.0);

    answer(200, envelope({{"status", sampleLinkedStatus()}}));
    auto status = runToEnd(executor, client.desktopLink_getStatus({}));
    EXPECT_EQ(status.ok()->body.json.result.data.status.case2()->account.id, "account-1");

    answer(200, envelope({{"preferences", samplePreferences()}}));
    // An empty input still sends the request and decodes the answer.
    auto preferences = runToEnd(executor, client.desktopLink_updateDesktopPrayerPreferences({}));
    EXPECT_EQ(preferences.ok()->body.json.result.data.preferences.userId, "user-1");

    answer(200, envelope({{"status", "signed_out"}, {"device", sampleDevice()}}));
    auto signedOut = runToEnd(executor, client.desktopLink_signOutDevice({}));
    EXPECT_EQ(signedOut.ok()->body.json.result.data.device.localizedName, "Amal");
}

// The transcoder's invalidDate error is the ClientError's direct cause, not a ClientError nested
// inside another.
TEST_F(ClientTest, AnUnreadableDateIsTheTranscodersErrorOneLevelDown)
{
    Client client = makeClient();
    answer(200, envelope({{"pairing", {{"pairingToken", "pt"}, {"qrUrl", "u"}, {"expiresAt", "2025-03-01"}}}}));
    ClientError error = expectClientError(executor, client.desktopLink_createPairingSession({}));
    const auto* dateError = error.underlyingAs<DesktopLinkAPIError>();
    ASSERT_NE(dateError, nullptr);
    EXPECT_EQ(*dateError, DesktopLinkAPIError::invalidDate("2025-03-01"));
    EXPECT_EQ(error.underlyingAs<ClientError>(), nullptr) << "wrapped once, not twice";
}

// With the transport throwing, the context holds no response. It still holds the operation ID, the
// server URL, the encoded request and the typed input inside std::any. The token appears neither
// in the recorded headers nor in what().
TEST_F(ClientTest, TransportFailuresAreWrappedWithTheRequestButNotTheToken)
{
    Client client = makeClient();
    transport->failure = std::make_exception_ptr(HttpTransportError(HttpTransportError::Kind::timedOut, "timed out"));
    ClientError error = expectClientError(executor, client.desktopLink_signOutDevice({}));
    const auto* cause = error.underlyingAs<HttpTransportError>();
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->kind, HttpTransportError::Kind::timedOut);
    EXPECT_EQ(error.context.operationID, "desktopLink_signOutDevice");
    EXPECT_EQ(error.context.serverURL, server);
    EXPECT_EQ(error.context.request.body, "{}");
    EXPECT_FALSE(error.context.response.has_value());
    EXPECT_NE(std::any_cast<Ops::desktopLink_signOutDevice::Input>(&error.context.input), nullptr);
    for (const auto& header : error.context.request.headers)
        EXPECT_NE(header.name, "x-desktop-token");
    EXPECT_EQ(std::string(error.what()).find("install-token-1"), std::string::npos);
}

// co_return only makes this a coroutine, so the failure comes from the token task the middleware
// awaits.
Task<std::string> noToken()
{
    throw std::runtime_error("keychain locked");
    co_return "";
}

// When the token cannot be fetched, the error wraps the original exception and the transport is
// never called.
TEST_F(ClientTest, WithoutATokenNothingIsSent)
{
    Client client(server, transport, {std::make_shared<DesktopTokenMiddleware>([] { return noToken(); })});
    ClientError error = expectClientError(executor, client.desktopLink_getStatus({}));
    ASSERT_NE(error.underlyingAs<std::runtime_error>(), nullptr);
    EXPECT_STREQ(error.underlyingAs<std::runtime_error>()->what(), "keychain locked");
    EXPECT_TRUE(transport->requests.empty());
}

// A token containing CR LF is refused with invalid_argument before anything reaches the transport.
TEST_F(ClientTest, ATokenThatWouldBreakTheHeaderIsRefused)
{
    Client client(server, transport, {tokenMiddleware("abc\r\nX-Admin: 1")});
    ClientError error = expectClientError(executor, client.desktopLink_getStatus({}));
    EXPECT_NE(error.underlyingAs<std::invalid_argument>(), nullptr);
    EXPECT_TRUE(transport->requests.empty());
}

// Writes its name into a shared log and adds a header, so order and hand-over can be seen.
class RecordingMiddleware final : public ClientMiddleware {
public:
    RecordingMiddleware(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    Task<HttpResponse> intercept(HttpRequest request, std::string serverURL, std::string operationID,
                                 Next next) override
    {
        log_->push_back(name_ + " " + operationID + " " + serverURL);
        // Adds a header that differs from the token header only in letter case, so the test shows
        // the token middleware removes it.
        request.headers.push_back({"X-Desktop-Token", "stale-" + name_});
        HttpResponse response = co_await next(std::move(request));
        co_return response;
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Middlewares run in list order, each passing the request on through next. Both stale headers are
// gone from the sent request, leaving only Accept and the lowercase token header. The token header
// therefore replaces earlier ones regardless of letter case.
TEST_F(ClientTest, MiddlewaresRunInOrderAndTheTokenReplacesAnyEarlierValue)
{
    std::vector<std::string> log;
    Client client(server, transport,
                  {std::make_shared<RecordingMiddleware>("first", &log),
                   std::make_shared<RecordingMiddleware>("second", &log), tokenMiddleware()});
    runToEnd(executor, ignoringOutput(client.desktopLink_getStatus({})));
    EXPECT_EQ(log, (std::vector<std::string>{"first desktopLink_getStatus https://api.zelmor.test/prefix",
                                             "second desktopLink_getStatus https://api.zelmor.test/prefix"}));
    const auto& headers = transport->requests.at(0).headers;
    EXPECT_EQ(headers,
              (std::vector<HttpHeader>{{"Accept", "application/json"}, {"x-desktop-token", "install-token-1"}}));
}

// The 30-second delay keeps the request pending, because the manual executor never advances time
// here. runUntilIdle starts the call; after cancel, a second runUntilIdle finishes it without any
// time passing.
TEST_F(ClientTest, CancellingTheCallEndsItWithAWrappedCancellation)
{
    Client client = makeClient();
    transport->delaySeconds = 30;
    auto handle = spawn(executor, client.desktopLink_getStatus({}));
    executor.runUntilIdle();
    ASSERT_EQ(transport->requests.size(), 1u);
    handle.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    try {
        handle.result();
        FAIL() << "a cancelled call has no output";
    } catch (const ClientError& error) {
        EXPECT_NE(error.underlyingAs<CancellationError>(), nullptr);
    }
}

// The client is destroyed while its request waits. Advancing one second delivers the delayed
// answer, and the call still completes with an ok output.
TEST_F(ClientTest, ACallInFlightOutlivesItsClient)
{
    transport->delaySeconds = 1;
    answer(200, envelope({{"status", "sent"}}));
    std::optional<Client> client = makeClient();
    auto handle = spawn(executor, client->desktopLink_requestDownloadLink({}));
    executor.runUntilIdle();
    client.reset();
    executor.advance(1);
    ASSERT_TRUE(handle.isDone());
    EXPECT_NE(handle.result().ok(), nullptr);
}

// Construction fails on a null transport or on any null entry in the middleware list.
TEST(Client, RefusesAMissingTransportOrMiddleware)
{
    EXPECT_THROW(Client(server, nullptr, {}), std::invalid_argument);
    EXPECT_THROW(Client(server, std::make_shared<FakeHttpTransport>(), {nullptr}), std::invalid_argument);
}

}  // namespace
