/*
 * Implements the desktop-link client: each operation builds an HTTP request from its Input, passes
 * it down the middleware chain to the transport and turns the answer into its Output. call builds
 * the request, perform awaits sendThrough and sorts out failures, and sendThrough goes one
 * middleware at a time, handing each a continuation to the next index. The engine is immutable and
 * held by shared pointer in every coroutine and continuation, so it outlives the Client while an
 * operation runs. Each failure becomes a ClientError that says whether the transport, a middleware
 * or the reading of the answer failed.
 */
#include "Client.h"

#include "api/ClientError.h"

#include <algorithm>
#include <any>
#include <stdexcept>
#include <utility>

namespace zelmor {

struct ClientEngine {
    std::string serverURL;
    std::shared_ptr<HttpTransport> transport;
    std::vector<std::shared_ptr<ClientMiddleware>> middlewares;
};

namespace {

namespace Ops = Operations;

constexpr std::string_view jsonMediaType = "application/json";

// The API's answers are small; this only stops a runaway answer from taking the memory.
constexpr std::size_t maximumAnswerBytes = 16 << 20;

// The operation's path goes after the server URL's own path; the server URL's query and fragment
// do not travel.
std::string operationURL(const std::string& serverURL, std::string_view path)
{
    return serverURL.substr(0, serverURL.find_first_of("?#")) + std::string(path);
}

std::string acceptField(const std::vector<AcceptHeaderContentType>& accept)
{
    // Entries are joined in their given order, separated by ", ".
    std::string field;
    for (const auto& entry : accept) {
        if (!field.empty())
            field += ", ";
        field += entry.rendered();
    }
    return field;
}

template <class Operation>
HttpRequest makeRequest(const ClientEngine& engine, const Operations::AcceptHeaders& headers)
{
    HttpRequest request;
    request.method = std::string(Operation::method);
    request.url = operationURL(engine.serverURL, Operation::path);
    request.maximumResponseBytes = maximumAnswerBytes;
    // Only the Accept header is set here; attachJsonBody adds the body's headers.
    request.headers.push_back({"Accept", acceptField(headers.accept)});
    return request;
}

// Requests carry the bare schema object, never an envelope.
template <class Payload>
void attachJsonBody(HttpRequest& request, const Payload& payload)
{
    request.body = writePrettyJSON(encodeJSON(payload));
    request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
    // Content-Length counts the bytes of the pretty-printed text that is actually sent.
    request.headers.push_back({"Content-Length", std::to_string(request.body->size())});
}

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\r\n";
    auto first = text.find_first_not_of(space);
    // Empty or all-whitespace text gives an empty view.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::vector<std::string_view> nonEmptyParts(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        auto end = text.find(separator);
        // Empty pieces are skipped, so "a//b" gives {"a", "b"} and "/json" gives just {"json"}.
        if (end != 0)
            parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// A 200 answer is JSON unless its "Content-Type" names another concrete media type. A missing or
// unusable field, and wildcards, count as JSON; parameters such as charset are ignored.
void requireJsonContentType(const std::string& field)
{
    // For example "Application/JSON; charset=utf-8" trims to "Application/JSON" and passes;
    // "text/html" throws, and an empty field gives no parts and passes.
    auto mediaType = trimmed(std::string_view(field).substr(0, field.find(';')));
    auto typeAndSubtype = nonEmptyParts(mediaType, '/');
    if (typeAndSubtype.size() != 2 || typeAndSubtype[0] == "*" || typeAndSubtype[1] == "*")
        return;
    if (!sameTextIgnoringCase(typeAndSubtype[0], "application") || !sameTextIgnoringCase(typeAndSubtype[1], "json"))
        throw UnexpectedContentTypeError(std::string(jsonMediaType), field);
}

template <class Payload>
Payload readAnswer(const HttpResponse& response)
{
    // The type is checked before the body's presence, so a wrong type is reported as such even
    // when no body came.
    requireJsonContentType(response.header("Content-Type"));
    if (!response.body)
        throw MissingResponseBodyError();
    return decodeJSON<Payload>(parseJSON(*response.body));
}

Operations::UndocumentedPayload undocumentedPayload(HttpResponse response)
{
    std::shared_ptr<const std::string> body;
    // The body moves into a shared pointer, so copies of the undocumented payload share one string
    // instead of copying it.
    if (response.body)
        body = std::make_shared<const std::string>(std::move(*response.body));
    return {std::move(response.headers), std::move(body)};
}

// Carries the transport's failure out through the middlewares, so that it is told apart from theirs.
struct TransportFailure {
    // Only the innermost level of sendThrough throws this wrapper, so perform can tell a transport
    // failure from anything a middleware throws.
    std::exception_ptr error;
};

Task<HttpResponse> sendThrough(std::shared_ptr<const ClientEngine> engine, std::size_t index, HttpRequest request,
                               std::string operationID)
{
    // The end of the chain: once every middleware has run, or at once when there are none, the
    // transport sends the request.
    if (index == engine->middlewares.size()) {
        try {
            HttpResponse response = co_await engine->transport->send(std::move(request));
            co_return response;
        } catch (...) {
            throw TransportFailure{std::current_exception()};
        }
    }
    // Captures the engine and the operation id by value, so the continuation stays usable however
    // long a middleware keeps it; each call starts a fresh sendThrough one index on.
    ClientMiddleware::Next next = [engine, index, operationID](HttpRequest forwarded) {
        return sendThrough(engine, index + 1, std::move(forwarded), operationID);
    };
    ClientMiddleware& middleware = *engine->middlewares[index];
    HttpResponse response =
        co_await middleware.intercept(std::move(request), engine->serverURL, operationID, std::move(next));
    co_return response;
}

template <class Operation>
Task<typename Operation::Output> perform(std::shared_ptr<const ClientEngine> engine, std::any input, HttpRequest request)
{
    using Output = typename Operation::Output;
    // Captures input and request by reference; both live in this coroutine's frame, and the error
    // context takes copies of them.
    auto failure = [&](std::string cause, std::exception_ptr error, std::optional<HttpResponse> response) {
        ClientError::Context context{std::string(Operation::id), input, request, engine->serverURL,
                                     std::move(response)};
        return ClientError(std::move(context), std::move(cause), std::move(error));
    };

    HttpResponse response;
    try {
        // Sends a copy of the request, so the original stays intact for the error context if the
        // call fails.
        response = co_await sendThrough(engine, 0, request, std::string(Operation::id));
    } catch (const TransportFailure& transportFailure) {
        throw failure("the transport failed", transportFailure.error, std::nullopt);
    } catch (...) {
        throw failure("a middleware failed", std::current_exception(), std::nullopt);
    }

    // Any status but 200, other 2xx codes included, comes back as an undocumented Output and is
    // not thrown.
    if (response.statusCode != 200)
        co_return Output{typename Output::Undocumented{response.statusCode, undocumentedPayload(std::move(response))}};

    using Payload = typename Output::Ok::Body::jsonPayload;
    try {
        // A wrong content type, a missing body and a failed decode are all reported as an
        // unreadable answer, with the response attached.
        co_return Output{typename Output::Ok{{readAnswer<Payload>(response)}}};
    } catch (...) {
        throw failure("the answer could not be read", std::current_exception(), response);
    }
}

// Builds the operation's request and hands it to the coroutine that sends it and judges the answer.
template <class Operation>
Task<typename Operation::Output> call(const std::shared_ptr<const ClientEngine>& engine,
                                      typename Operation::Input input)
{
    HttpRequest request = makeRequest<Operation>(*engine, input.headers);
    // Only operations whose Input has a body get a JSON body and its headers; the others send
    // none.
    if constexpr (requires { input.body; })
        attachJsonBody(request, input.body.json);
    // The input goes into a std::any, so one perform can keep any operation's input for its error
    // context.
    return perform<Operation>(engine, std::any(std::move(input)), std::move(request));
}

}  // namespace

Client::Client(std::string serverURL, std::shared_ptr<HttpTransport> transport,
               std::vector<std::shared_ptr<ClientMiddleware>> middlewares)
{
    // A null transport, or any null middleware, is refused before the engine is built.
    if (!transport || std::ranges::find(middlewares, nullptr) != middlewares.end())
        throw std::invalid_argument("the API client needs a transport and real middlewares");
    engine_ = std::make_shared<const ClientEngine>(
        ClientEngine{std::move(serverURL), std::move(transport), std::move(middlewares)});
}

Task<Ops::desktopLink_registerDevice::Output> Client::desktopLink_registerDevice(
    Ops::desktopLink_registerDevice::Input input)
{
    return call<Ops::desktopLink_registerDevice>(engine_, std::move(input));
}

Task<Ops::desktopLink_createPairingSession::Output> Client::desktopLink_createPairingSession(
    Ops::desktopLink_createPairingSession::Input input)
{
    return call<Ops::desktopLink_createPairingSession>(engine_, std::move(input));
}

Task<Ops::desktopLink_getStatus::Output> Client::desktopLink_getStatus(Ops::desktopLink_getStatus::Input input)
{
    return call<Ops::desktopLink_getStatus>(engine_, std::move(input));
}

Task<Ops::desktopLink_updateDesktopPrayerPreferences::Output> Client::desktopLink_updateDesktopPrayerPreferences(
    Ops::desktopLink_updateDesktopPrayerPreferences::Input input)
{
    return call<Ops::desktopLink_updateDesktopPrayerPreferences>(engine_, std::move(input));
}

Task<Ops::desktopLink_signOutDevice::Output> Client::desktopLink_signOutDevice(
    Ops::desktopLink_signOutDevice::Input input)
{
    return call<Ops::desktopLink_signOutDevice>(engine_, std::move(input));
}

Task<Ops::desktopLink_requestDownloadLink::Output> Client::desktopLink_requestDownloadLink(
    Ops::desktopLink_requestDownloadLink::Input input)
{
    return call<Ops::desktopLink_requestDownloadLink>(engine_, std::move(input));
}

}  // namespace zelmor
