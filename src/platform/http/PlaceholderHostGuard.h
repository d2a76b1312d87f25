#pragma once

#include "platform/http/HttpTransport.h"

#include <memory>

namespace zelmor {

// The build's services default to placeholder hosts under ".invalid" (isPlaceholderURL): such a
// service is not configured. This transport fails a request to one at once, with
// HttpTransportError (cannotConnect), so no connection and no name lookup is attempted; every
// other request goes to the wrapped transport unchanged. Threading as the wrapped transport's.
class PlaceholderHostGuard final : public HttpTransport {
public:
    // Throws std::invalid_argument when `transport` is null.
    explicit PlaceholderHostGuard(std::shared_ptr<HttpTransport> transport);

    Task<HttpResponse> send(HttpRequest request) override;

private:
    std::shared_ptr<HttpTransport> transport_;
};

}  // namespace zelmor
