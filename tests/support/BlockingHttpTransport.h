#pragma once

#include "platform/http/HttpTransport.h"

namespace zelmor::testing {

// Real HTTP for tests on the ManualExecutor: send() performs the request synchronously (meant for
// the loopback server), then waits `latencySeconds` on the executor's clock before it answers, so
// a test can cancel a request that is in flight. Transfer failures throw HttpTransportError.
class BlockingHttpTransport final : public HttpTransport {
public:
    explicit BlockingHttpTransport(double latencySeconds = 0) : latencySeconds_(latencySeconds) {}

    Task<HttpResponse> send(HttpRequest request) override;

private:
    double latencySeconds_;
};

}  // namespace zelmor::testing
