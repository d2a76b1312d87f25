#pragma once

#include "async/Task.h"

namespace zelmor {

// What a status refresh does besides taking the status the server answers.
struct StatusRefreshOptions {
    // A linked answer writes the account's prayer settings (or uploads pending local ones).
    bool applyPreferences = false;
    // An unlinked answer leaves an open pairing alone.
    bool keepPairingIfUnlinked = false;
};

// What the notch view model needs of the linked-account model, which implements it.
// Main thread only.
class DesktopAccountProviding {
public:
    virtual ~DesktopAccountProviding() = default;

    // Whether the account's status is linked.
    virtual bool isLinked() const = 0;
    // Makes every answer of a request already under way stale.
    virtual void raiseGeneration() = 0;
    // Sends the local prayer settings to the account soon, when linked.
    virtual void queuePreferenceSync() = 0;
    // Signs this computer out of the account. Never throws.
    virtual Task<void> signOut() = 0;
    // Asks the server for the link status and applies it. Throws when the server cannot be reached.
    virtual Task<void> refreshStatus(StatusRefreshOptions options) = 0;
};

}  // namespace zelmor
