#pragma once

#include "async/Task.h"
#include "core/PrayerNotificationCopyPayload.h"

#include <string>

namespace zelmor {

// What the copy store needs of the link client. Both operations run on the main thread, need
// no linked account, and throw on any failure (transport, HTTP status, decoding, install token).
// Cancelling the awaiting task aborts a request in flight.
class PrayerNotificationCopyFetching {
public:
    virtual ~PrayerNotificationCopyFetching() = default;

    // Registers this computer under its install token; gives the device identifier.
    virtual Task<std::string> registerDevice() = 0;
    // The server's current notification copy document.
    virtual Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() = 0;
};

}  // namespace zelmor
