#pragma once

#include "api/APIProtocol.h"
#include "link/DesktopCredentialStoring.h"
#include "link/DesktopLinkClientProviding.h"
#include "platform/desktop/SystemNames.h"
#include "platform/http/HttpTransport.h"

#include <functional>
#include <memory>
#include <string>

namespace zelmor {

// Gives this computer's names; the link client asks once per registration (the application
// hands it the names it read once at start).
using SystemNamesReader = std::function<SystemNames()>;

// The one place that talks to the desktop-link API: every operation but the notification copy goes
// through the API client (whose middleware adds the install token); the copy is a plain GET that
// this client builds itself. It keeps no state between calls and retries nothing; its callers do.
// Copies share the API client, the credential store and the transport.
class LiveDesktopLinkClient final : public DesktopLinkClientProviding {
public:
    // Throws std::invalid_argument when a shared part is null.
    LiveDesktopLinkClient(std::shared_ptr<APIProtocol> generatedClient, std::string baseURL,
                          std::shared_ptr<DesktopCredentialStoring> credentialStore,
                          std::shared_ptr<HttpTransport> urlSession,
                          SystemNamesReader readNames = [] { return readSystemNames(); });

    // Registers with the names read now; gives the device identifier of the answer.
    Task<std::string> registerDevice() override;
    Task<DesktopPairing> createPairingSession(std::optional<std::string> analyticsDistinctId) override;
    Task<DesktopStatusSnapshot> getStatus() override;
    Task<DesktopPrayerPreferences> updateDesktopPrayerPreferences(
        Components::Schemas::UpdateDesktopPrayerPreferencesRequest request) override;
    Task<void> signOutDevice() override;
    Task<void> requestDownloadLink(std::string email) override;

    // GET <baseURL>/api/trpc/desktopLink.getPrayerNotificationCopy with the install token and
    // "Accept: application/json"; a 200 answer's body is decoded as {"result":{"data":{"copy":...}}}
    // whatever its content type. Fails, unwrapped, with the store's error (nothing is sent), the
    // transport's, DesktopLinkAPIError::httpStatus for any other status, or the decoder's error.
    Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() override;

private:
    std::shared_ptr<APIProtocol> generatedClient_;
    std::string baseURL_;
    std::shared_ptr<DesktopCredentialStoring> credentialStore_;
    std::shared_ptr<HttpTransport> urlSession_;
    SystemNamesReader readNames_;
};

}  // namespace zelmor
