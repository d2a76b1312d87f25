/*
 * Stands in for the account model with immediate answers: each method appends its name to `calls`,
 * and refreshStatus also spells out both options, so a test checks the exact sequence.
 */
#pragma once

#include "link/DesktopAccountProviding.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor {

// An account model that answers at once and writes what it was asked into `calls`.
class RecordingDesktopAccount final : public DesktopAccountProviding {
public:
    bool isLinked() const override { return linked; }
    void raiseGeneration() override { calls.push_back("raiseGeneration"); }
    void queuePreferenceSync() override { calls.push_back("queuePreferenceSync"); }
    Task<void> signOut() override
    {
        calls.push_back("signOut");
        co_return;
    }
    Task<void> refreshStatus(StatusRefreshOptions options) override
    {
        calls.push_back("refreshStatus(" + std::string(options.applyPreferences ? "true" : "false") + ", "
                        + (options.keepPairingIfUnlinked ? "true" : "false") + ")");
        // Recorded before throwing, so a failed refresh still shows in `calls`; the error reaches
        // whoever awaits the task.
        if (refreshFails)
            throw std::runtime_error("offline");
        co_return;
    }

    bool linked = false;
    bool refreshFails = false;
    std::vector<std::string> calls;
};

}  // namespace zelmor
