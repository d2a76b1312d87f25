#pragma once

#include "async/Task.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmor {

struct HttpHeader {
    std::string name;
    std::string value;
    friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

struct HttpRequest {
    // Enough for any answer of the geocoder; callers that expect more say so.
    static constexpr std::size_t defaultMaximumResponseBytes = 4 << 20;
    // The whole exchange may last this many times `timeoutSeconds`, however steadily bytes trickle in.
    static constexpr double totalTimeoutFactor = 3;

    std::string method = "GET";
    std::string url;  // absolute, already percent-encoded
    // Fields whose names repeat go out as one field, their values joined by ", ".
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;  // none: the request has no body and no "Content-Length"
    double timeoutSeconds = 60;  // the longest silence; the whole exchange ends after totalTimeoutFactor times it
    std::size_t maximumResponseBytes = defaultMaximumResponseBytes;  // a longer body fails the request
};

// Any complete answer from the server, whatever its status: an error status is a response, not a failure.
struct HttpResponse {
    int statusCode = 0;
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;  // none when the answer carried no body; an empty body is present

    // First header with this name, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
};

// Equal when they differ at most in the case of ASCII letters, as header names and media types compare.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// The request never produced a complete response: no connection, time-out, bad URL or header, TLS
// failure, an answer cut off or longer than the request allows. A cancelled request ends with
// CancellationError instead.
struct HttpTransportError : std::runtime_error {
    enum class Kind { invalidUrl, invalidRequest, timedOut, cannotConnect, connectionLost, responseTooLarge, other };
    HttpTransportError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// The request's header fields as they go on the wire: a name that repeats becomes one field, at its
// first place, with the values joined by ", ". Throws HttpTransportError (invalidRequest) when the
// method or a name is not an HTTP token or a value holds CR, LF or NUL, so nothing is sent.
std::vector<HttpHeader> wireHeaderFields(const HttpRequest& request);

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Cancelling the awaiting task aborts the request. Backends check the request with
    // wireHeaderFields, follow no redirect to another origin and enforce maximumResponseBytes.
    // A chunked body is only as sound as the backend's decoding: QtNetwork takes a chunk size it
    // cannot read, or a close inside a chunk, for the body's end. Callers that use the body check
    // it whole (every JSON reader does); callers that use only the status need not.
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace zelmor
