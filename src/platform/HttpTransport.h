#pragma once

#include "async/Task.h"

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
    std::string method = "GET";
    std::string url;  // absolute, already percent-encoded
    std::vector<HttpHeader> headers;
    std::string body;
    double timeoutSeconds = 60;
};

// Any answer from the server, whatever its status: an error status is a response, not a failure.
struct HttpResponse {
    int statusCode = 0;
    std::vector<HttpHeader> headers;
    std::string body;

    // First header with this name, compared without regard to case; empty when absent.
    std::string header(std::string_view name) const;
};

// Equal when they differ at most in the case of ASCII letters, as header names and media types compare.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// The request never produced a response: no connection, time-out, bad URL, TLS failure.
// A cancelled request ends with CancellationError instead.
struct HttpTransportError : std::runtime_error {
    enum class Kind { invalidUrl, timedOut, cannotConnect, connectionLost, other };
    HttpTransportError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Cancelling the awaiting task aborts the request.
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

}  // namespace zelmor
