#pragma once

#include "api/PrayerPreferenceSchemas.h"
#include "async/Task.h"
#include "link/DesktopPairing.h"
#include "link/DesktopPrayerPreferences.h"
#include "link/DesktopStatusSnapshot.h"
#include "reminders/PrayerNotificationCopyFetching.h"

#include <optional>
#include <string>

namespace zelmor {

// The desktop-link API as the account model, the realtime session and the copy store use it.
// Every operation runs on the main thread and waits for the network without blocking it. A
// status other than 200 fails with DesktopLinkAPIError::httpStatus; failures inside the API client
// (install token, transport, decoding) arrive wrapped in its ClientError. Cancelling the awaiting
// task aborts the request.
class DesktopLinkClientProviding : public PrayerNotificationCopyFetching {
public:
    // A new pairing session; `analyticsDistinctId` goes to the server when present. A QR URL that
    // does not parse fails with DesktopLinkAPIError::missingResult.
    virtual Task<DesktopPairing> createPairingSession(std::optional<std::string> analyticsDistinctId) = 0;
    virtual Task<DesktopStatusSnapshot> getStatus() = 0;
    // Sends the request as it is; gives the account's preferences as the server now holds them.
    virtual Task<DesktopPrayerPreferences> updateDesktopPrayerPreferences(
        Components::Schemas::UpdateDesktopPrayerPreferencesRequest request) = 0;
    virtual Task<void> signOutDevice() = 0;
    virtual Task<void> requestDownloadLink(std::string email) = 0;
};

}  // namespace zelmor
