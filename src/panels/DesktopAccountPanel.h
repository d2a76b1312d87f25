#pragma once

#include "PanelAccountModel.h"
#include "link/DesktopAccountViewModel.h"

#include <functional>

namespace zelmor {

// The status as the panels show it.
PanelAccountStatus panelAccountStatus(const DesktopAccountStatus& status);

// The account model as the settings menu and the onboarding use it. Main thread only; the
// account outlives it.
class DesktopAccountPanel final : public PanelAccountModel {
public:
    // The developer gate, applied to the account's current status.
    using DebugToolsGate = std::function<bool(const DesktopAccountStatus&)>;

    DesktopAccountPanel(DesktopAccountViewModel& account, DebugToolsGate canUseDebugTools)
        : account_(account), canUseDebugTools_(std::move(canUseDebugTools)) {}

    PanelAccountStatus status() const override { return panelAccountStatus(account_.status.get()); }
    bool isBusy() const override { return account_.isBusy.get(); }
    std::optional<std::string> errorMessage() const override { return account_.errorMessage.get(); }
    bool canUseDebugTools() const override { return canUseDebugTools_ && canUseDebugTools_(account_.status.get()); }
    Subscription observeStatus(std::function<void()> changed) override
    {
        return account_.status.observe([changed = std::move(changed)](const DesktopAccountStatus&) { changed(); });
    }

    Task<void> start() override { return account_.start(); }
    Task<void> startPairing() override { return account_.startPairing(); }
    void cancelPairing() override { account_.cancelPairing(); }
    void submitDownloadEmail(const std::string& email) override { account_.submitDownloadEmail(email); }
    Task<bool> sendPendingDownloadEmail() override { return account_.sendPendingDownloadEmail(); }

private:
    DesktopAccountViewModel& account_;
    DebugToolsGate canUseDebugTools_;
};

}  // namespace zelmor
