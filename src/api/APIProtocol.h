/*
 * Declares the abstract interface of the six desktop-link operations. Each takes its operation's
 * Input by value and returns a Task of its Output, so an implementation can replace the client
 * behind it.
 */
#pragma once

#include "api/Operations.h"
#include "async/Task.h"

namespace zelmor {

// The desktop-link operations the application calls. Each yields its operation's Output, or fails
// with a ClientError.
class APIProtocol {
public:
    // Virtual, so an implementation such as the client can be destroyed through a pointer to this
    // interface.
    virtual ~APIProtocol() = default;

    virtual Task<Operations::desktopLink_registerDevice::Output> desktopLink_registerDevice(
        Operations::desktopLink_registerDevice::Input input) = 0;
    virtual Task<Operations::desktopLink_createPairingSession::Output> desktopLink_createPairingSession(
        Operations::desktopLink_createPairingSession::Input input) = 0;
    virtual Task<Operations::desktopLink_getStatus::Output> desktopLink_getStatus(
        Operations::desktopLink_getStatus::Input input) = 0;
    virtual Task<Operations::desktopLink_updateDesktopPrayerPreferences::Output>
    desktopLink_updateDesktopPrayerPreferences(Operations::desktopLink_updateDesktopPrayerPreferences::Input input) = 0;
    virtual Task<Operations::desktopLink_signOutDevice::Output> desktopLink_signOutDevice(
        Operations::desktopLink_signOutDevice::Input input) = 0;
    virtual Task<Operations::desktopLink_requestDownloadLink::Output> desktopLink_requestDownloadLink(
        Operations::desktopLink_requestDownloadLink::Input input) = 0;
};

}  // namespace zelmor
