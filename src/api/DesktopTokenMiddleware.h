#pragma once

#include "api/ClientMiddleware.h"

#include <functional>
#include <string>

namespace zelmor {

// Gets or creates this installation's install token; the credential store of the desktop link
// supplies it. Fails when there is no token to be had.
using InstallTokenProvider = std::function<Task<std::string>()>;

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
