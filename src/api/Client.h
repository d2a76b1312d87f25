#pragma once

#include "api/APIProtocol.h"
#include "api/ClientMiddleware.h"
#include "platform/http/HttpTransport.h"

#include <memory>
#include <string>
#include <vector>

namespace zelmor {

struct ClientEngine;

// The client of the desktop-link API. Each operation sends one request under
// "/api/trpc/desktopLink." through the middlewares to the transport and judges the answer: a 200
// answer is decoded from its envelope, any other status comes back undocumented and unread.
// It retries nothing and keeps nothing between calls; copies share the transport and middlewares,
// and an operation in flight keeps them alive.
class Client final : public APIProtocol {
public:
    // `serverURL`: the operations' paths are appended to its path; its query is dropped.
    // Throws std::invalid_argument when the transport or a middleware is null.
    Client(std::string serverURL, std::shared_ptr<HttpTransport> transport,
           std::vector<std::shared_ptr<ClientMiddleware>> middlewares);

    Task<Operations::desktopLink_registerDevice::Output> desktopLink_registerDevice(
        Operations::desktopLink_registerDevice::Input input) override;
    Task<Operations::desktopLink_createPairingSession::Output> desktopLink_createPairingSession(
        Operations::desktopLink_createPairingSession::Input input) override;
    Task<Operations::desktopLink_getStatus::Output> desktopLink_getStatus(
        Operations::desktopLink_getStatus::Input input) override;
    Task<Operations::desktopLink_updateDesktopPrayerPreferences::Output> desktopLink_updateDesktopPrayerPreferences(
        Operations::desktopLink_updateDesktopPrayerPreferences::Input input) override;
    Task<Operations::desktopLink_signOutDevice::Output> desktopLink_signOutDevice(
        Operations::desktopLink_signOutDevice::Input input) override;
    Task<Operations::desktopLink_requestDownloadLink::Output> desktopLink_requestDownloadLink(
        Operations::desktopLink_requestDownloadLink::Input input) override;

private:
    std::shared_ptr<const ClientEngine> engine_;
};

}  // namespace zelmor
