/*
 * Wraps another HTTP transport and refuses a request whose URL is a placeholder address before any
 * connection is made, raising a cannotConnect transport error; every other request is forwarded
 * untouched.
 */
#include "platform/http/PlaceholderHostGuard.h"

#include "platform/http/URLText.h"

#include <stdexcept>
#include <utility>

namespace zelmor {

PlaceholderHostGuard::PlaceholderHostGuard(std::shared_ptr<HttpTransport> transport) : transport_(std::move(transport))
{
    // A null transport is refused here, so send never has to check it.
    if (!transport_)
        throw std::invalid_argument("the placeholder guard needs a transport");
}

Task<HttpResponse> PlaceholderHostGuard::send(HttpRequest request)
{
    if (isPlaceholderURL(request.url))
        throw HttpTransportError(HttpTransportError::Kind::cannotConnect,
                                 "not configured: " + request.url + " is a placeholder address");
    auto transport = transport_;  // the guard may go while the request is under way
    co_return co_await transport->send(std::move(request));
}

}  // namespace zelmor
