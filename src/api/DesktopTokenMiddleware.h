#pragma once

#include "api/ClientMiddleware.h"

#include <functional>
#include <string>

namespace zelmor {

// Gets or creates this installation's install token; the credential store of the desktop link
// supplies it. Fails when there is no token to be had.
using InstallTokenProvider = std::function<Task<std::string>()>;

// Throws std::invalid_argument when `token` holds a control character: a token read back from the
// store is not checked, and one with control characters would break the request's head or smuggle
// in header lines of its own. Every request that carries the token checks it first.
void requireHeaderSafeToken(const std::string& token);

// Puts the install token on every request as "x-desktop-token", replacing any value already there.
// Without a token the request is not sent and the operation fails with the provider's error.
class DesktopTokenMiddleware final : public ClientMiddleware {
public:
    explicit DesktopTokenMiddleware(InstallTokenProvider installToken);

    Task<HttpResponse> intercept(HttpRequest request, std::string serverURL, std::string operationID,
                                 Next next) override;

private:
    InstallTokenProvider installToken_;
};

}  // namespace zelmor
