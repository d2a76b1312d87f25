/*
 * A test double for the panel account model. Its status, busy flag, error text and debug-tool flag
 * are plain public fields that the test sets. Each action method does no work and only appends its
 * name to `calls`; submitDownloadEmail also appends the email. The status is held in an Observed
 * value built on the test's executor, so setStatus notifies whatever was registered through
 * observeStatus. That registered callback ignores the new value and is simply called. The static
 * helpers build a status of one case, filled with only the data that case carries.
 */
#pragma once

#include "panels/PanelAccountModel.h"

#include <string>
#include <vector>

namespace zelmor {

// An account model whose status and flags the test sets; it writes every call into `calls`.
class ScriptedPanelAccount final : public PanelAccountModel {
public:
    // Starts in the starting case until a test calls setStatus.
    explicit ScriptedPanelAccount(Executor& executor) : current(executor, of(PanelAccountStatus::Case::starting)) {}

    PanelAccountStatus status() const override { return current.get(); }
    bool isBusy() const override { return busy; }
    std::optional<std::string> errorMessage() const override { return error; }
    bool canUseDebugTools() const override { return debugTools; }
    Subscription observeStatus(std::function<void()> changed) override
    {
        // The wrapper drops the status argument, so observers have to read status() again to learn
        // the new value.
        return current.observe([changed = std::move(changed)](const PanelAccountStatus&) { changed(); });
    }

    Task<void> start() override
    {
        calls.push_back("start");
        co_return;
    }
    Task<void> startPairing() override
    {
        calls.push_back("startPairing");
        co_return;
    }
    void cancelPairing() override { calls.push_back("cancelPairing"); }
    void submitDownloadEmail(const std::string& email) override { calls.push_back("submitDownloadEmail " + email); }
    Task<bool> sendPendingDownloadEmail() override
    {
        calls.push_back("sendPendingDownloadEmail");
        // Always reports that the pending email was sent.
        co_return true;
    }

    void setStatus(PanelAccountStatus status) { current.set(std::move(status)); }

    static PanelAccountStatus linked(std::string name = "Amina")
    {
        PanelAccountStatus status = of(PanelAccountStatus::Case::linked);
        // Only the display name varies, so tests can tell linked accounts apart by name alone.
        status.account = DesktopLinkedAccount{"id-1", std::move(name), {}, false};
        return status;
    }
    static PanelAccountStatus pairing(std::string url = "https://link.invalid/p/abc")
    {
        PanelAccountStatus status = of(PanelAccountStatus::Case::pairing);
        status.pairing = DesktopPairing{"token", std::move(url), 100};
        return status;
    }
    // All other fields keep their default values; linked and pairing start from this and then fill
    // in the part their case needs.
    static PanelAccountStatus of(PanelAccountStatus::Case kind)
    {
        PanelAccountStatus status;
        status.kind = kind;
        return status;
    }

    Observed<PanelAccountStatus> current;
    bool busy = false;
    std::optional<std::string> error;
    bool debugTools = false;
    std::vector<std::string> calls;
};

}  // namespace zelmor
