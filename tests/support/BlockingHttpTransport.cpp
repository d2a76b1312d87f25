/*
 * Sends an HttpRequest synchronously through cpp-httplib, then, when a latency is set, holds the
 * answer on the executor's clock. perform converts the request to httplib's form and converts the
 * result or the transfer error back; send wraps perform in a coroutine.
 */
#include "support/BlockingHttpTransport.h"

#include "async/Sleep.h"

#include <httplib.h>

namespace zelmor::testing {

namespace {

HttpResponse perform(const HttpRequest& request)
{
    const auto schemeEnd = request.url.find("://");
    const auto pathStart = request.url.find('/', schemeEnd == std::string::npos ? 0 : schemeEnd + 3);
    if (schemeEnd == std::string::npos || request.url.compare(0, schemeEnd, "http") != 0)
        throw HttpTransportError(HttpTransportError::Kind::invalidUrl, "invalid URL: " + request.url);
    httplib::Client client(request.url.substr(0, pathStart));
    // 2.5 seconds becomes 2500 ms, and fractions of a millisecond are truncated.
    client.set_connection_timeout(std::chrono::milliseconds(static_cast<long>(request.timeoutSeconds * 1000)));
    client.set_read_timeout(std::chrono::milliseconds(static_cast<long>(request.timeoutSeconds * 1000)));
    httplib::Headers headers;
    for (const auto& header : request.headers)
        headers.emplace(header.name, header.value);
    const std::string path = pathStart == std::string::npos ? "/" : request.url.substr(pathStart);
    httplib::Request out;
    out.method = request.method;
    out.path = path;
    out.headers = headers;
    out.body = request.body.value_or("");
    const auto result = client.send(out);
    // Any answered status, 404 and 500 included, comes back as a response; only transfer failures
    // throw.
    if (!result && result.error() == httplib::Error::Connection)
        throw HttpTransportError(HttpTransportError::Kind::cannotConnect, "connection refused");
    if (!result)
        throw HttpTransportError(HttpTransportError::Kind::other, httplib::to_string(result.error()));
    HttpResponse response{result->status, {}, result->body};
    for (const auto& [name, value] : result->headers)
        response.headers.push_back({name, value});
    return response;
}

}  // namespace

Task<HttpResponse> BlockingHttpTransport::send(HttpRequest request)
{
    // The request completes before any suspension, so the latency delays only the answer.
    HttpResponse response = perform(request);
    if (latencySeconds_ > 0)
        co_await sleepFor(latencySeconds_);
    co_return response;
}

}  // namespace zelmor::testing
