#pragma once

#include "async/Observed.h"
#include "async/Task.h"
#include "core/DesktopLinkedAccount.h"
#include "link/DesktopPairing.h"

#include <functional>
#include <optional>
#include <string>

namespace zelmor {

// The phone link's status as the panels show it. Equal when the case and its payload are.
struct PanelAccountStatus {
    enum class Case { starting, signedOut, pairing, linked, offline };
    Case kind = Case::starting;
    std::optional<DesktopPairing> pairing;       // only while pairing
    std::optional<DesktopLinkedAccount> account;  // only while linked
    std::string message;                          // only while offline

    friend bool operator==(const PanelAccountStatus&, const PanelAccountStatus&) = default;
};

// What the settings menu and the onboarding need of the account model, which implements it.
// Main thread only. None of the tasks throws.
class PanelAccountModel {
public:
    virtual ~PanelAccountModel() = default;

    virtual PanelAccountStatus status() const = 0;
    virtual bool isBusy() const = 0;
    virtual std::optional<std::string> errorMessage() const = 0;
    // The developer gate for the current status.
    virtual bool canUseDebugTools() const = 0;
    // Calls `changed` on a later turn after the status changed.
    [[nodiscard]] virtual Subscription observeStatus(std::function<void()> changed) = 0;

    virtual Task<void> start() = 0;
    virtual Task<void> startPairing() = 0;
    virtual void cancelPairing() = 0;
    // Keeps the address (already trimmed and lower-cased) as the pending download-link address.
    virtual void submitDownloadEmail(const std::string& email) = 0;
    virtual Task<bool> sendPendingDownloadEmail() = 0;
};

}  // namespace zelmor
