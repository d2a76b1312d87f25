#pragma once

#include "PanelAccountModel.h"
#include "link/DesktopAccountViewModel.h"
#include "panels/accessory/DebugToolsGate.h"

namespace zelmor {

// The status as the panels show it.
PanelAccountStatus panelAccountStatus(const DesktopAccountStatus& status);

// The account model as the settings menu and the onboarding use it. Main thread only; the
// account outlives it.
class DesktopAccountPanel final : public PanelAccountModel {
public:
    explicit DesktopAccountPanel(DesktopAccountViewModel& account) : account_(account) {}

    PanelAccountStatus status() const override { return panelAccountStatus(account_.status.get()); }
    bool isBusy() const override { return account_.isBusy.get(); }
    std::optional<std::string> errorMessage() const override { return account_.errorMessage.get(); }
    bool canUseDebugTools() const override { return zelmor::canUseDebugTools(account_.status.get()); }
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
};

}  // namespace zelmor
