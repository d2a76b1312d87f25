#pragma once

#include "async/Executor.h"
#include "core/AnalyticsCapturing.h"
#include "notch/NotchViewModel.h"
#include "platform/desktop/AppHost.h"
#include "platform/updates/Updater.h"
#include "platform/updates/UpdaterDelegate.h"
#include "platform/updates/UpdaterWindows.h"
#include "settings/SettingsStore.h"
#include "updates/UpdateGateError.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelmor {

// The application's side of the updater: its delegate. It refuses every check until onboarding is
// complete, probes quietly at most every four hours, remembers a found version under
// "pending_update_version" and shows the update dot, reports the update analytics, and makes the
// update windows usable for an application that normally shows none (the notch panel collapses
// and steps back, the application becomes regular and the update windows are kept in front while
// they are up). Main thread only; it lives for the whole run.
class UpdateCoordinator final : public UpdaterDelegate {
public:
    static constexpr double probeInterval = 14400;  // seconds between two probes, at least

    struct Services {
        SettingsStore& settings;
        AnalyticsCapturing& analytics;
        AppHost& appHost;
        const WallClock& wallClock;
        UpdaterWindows& windows;
    };

    // `currentBuildVersion` is the running build's number (see BuildVersion.h). All services
    // outlive the coordinator; the view model is held weakly.
    UpdateCoordinator(const Services& services, std::weak_ptr<NotchViewModel> viewModel,
                      std::string currentBuildVersion);

    // Set by the composition root: the notch panel steps back while the update windows are up,
    // and returns when the session ends.
    std::function<void()> onUpdateUIWillShow;
    std::function<void()> onUpdateUIDidFinish;

    void setUpdater(std::weak_ptr<Updater> updater) { updater_ = std::move(updater); }

    // The quiet background check: only once onboarding is complete, no session is running and
    // `probeInterval` has passed since the stored probe time (a time in the future counts as recent).
    // Stores the time before the check starts.
    void probeForUpdate();
    // Collapses the panel, lets it step back, makes the application regular and active, and keeps
    // the update windows in front until the session ends.
    void prepareForUpdateUI();
    // From now until the session ends, each change of the application's windows lifts the update
    // windows above the others again. Does nothing while the enforcer is installed.
    void installUpdateWindowEnforcer();
    // Each visible update window is kept on top (when it is not yet) and raised.
    void raiseUpdateWindows();
    bool hasUpdateWindowEnforcer() const { return updateWindowEnforcer_.has_value(); }

    // UpdaterDelegate
    bool mayPerformUpdateCheck(UpdateCheckKind kind, std::exception_ptr& error) override;
    void didFindValidUpdate(const UpdateItem& item) override;
    void didNotFindUpdate() override;
    void willInstallUpdate(const UpdateItem& item) override;
    // Reports nothing for a refused check (UpdateGateError) nor for the updater's codes of no
    // update, a cancelled and a deferred installation; anything else is "update_check_failed".
    void didAbortWithError(std::exception_ptr error) override;
    void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) override;
    void willShowModalAlert() override;
    // Ends the session: the dot goes off, the enforcer is removed, the panel returns and the
    // application is an accessory again.
    void willFinishUpdateSession() override;

private:
    void recordFoundUpdate(const std::string& version);
    void clearPendingUpdate();
    void sendToViewModel(const NotchViewModel::Event& event);

    SettingsStore& settings_;
    AnalyticsCapturing& analytics_;
    AppHost& appHost_;
    const WallClock& wallClock_;
    UpdaterWindows& windows_;
    std::weak_ptr<NotchViewModel> viewModel_;
    std::string currentBuildVersion_;
    std::weak_ptr<Updater> updater_;
    std::optional<Subscription> updateWindowEnforcer_;
};

}  // namespace zelmor
