#pragma once

#include "async/Task.h"
#include "platform/http/HttpTransport.h"

#include <functional>
#include <string>

namespace zelmor {

// Sees every request of the API client on its way to the transport, in list order.
class ClientMiddleware {
public:
    // Hands the request on to the next middleware, or to the transport after the last.
    using Next = std::function<Task<HttpResponse>(HttpRequest)>;

    virtual ~ClientMiddleware() = default;
    virtual Task<HttpResponse> intercept(HttpRequest request, std::string serverURL, std::string operationID,
                                         Next next) = 0;
};

}  // namespace zelmor
