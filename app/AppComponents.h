#pragma once

#include "async/Task.h"
#include "link/DesktopAccountProviding.h"
#include "link/DesktopLinkClientProviding.h"
#include "notch/NotchViewModel.h"
#include "platform/Updater.h"
#include "settings/SettingsStore.h"

#include <functional>
#include <memory>

namespace zelmor {

// The linked-account model as the application delegate wires it. Main thread only.
class AppAccountModel : public DesktopAccountProviding {
public:
    // Called whenever the link status changes.
    std::function<void()> onStatusChanged;
    // Called after the account's prayer preferences were written into the settings.
    std::function<void()> onRemotePreferencesApplied;

    // Whether the current status opens the developer tools (a linked staff account).
    virtual bool canUseDebugTools() const = 0;
    // Reads the link status and keeps following it. Does not throw.
    virtual Task<void> start() = 0;
    virtual void stop() = 0;
    virtual void restartRealtime() = 0;
};

// The application's side of the updater, as the application delegate wires it. Main thread only.
class UpdateCoordinating {
public:
    virtual ~UpdateCoordinating() = default;

    // The update window is about to show, and its session has ended.
    std::function<void()> onUpdateUIWillShow;
    std::function<void()> onUpdateUIDidFinish;

    // A quiet check, when one is due.
    virtual void probeForUpdate() = 0;
    // Collapses and lowers the panel and makes the update windows reachable.
    virtual void prepareForUpdateUI() = 0;
};

// The coordinator and the updater it is the delegate of.
struct AppUpdates {
    std::shared_ptr<UpdateCoordinating> coordinator;
    std::shared_ptr<Updater> updater;
};

// The parts the delegate has built for it: the account model over the link client, and the
// updater with its coordinator. A factory may give nothing: the application then runs without
// that part, as the notch model does without an account.
struct AppComponents {
    std::function<std::shared_ptr<AppAccountModel>(std::shared_ptr<DesktopLinkClientProviding> client,
                                                   SettingsStore& settings)>
        makeAccountModel;
    std::function<AppUpdates(SettingsStore& settings, std::weak_ptr<NotchViewModel> viewModel)> makeUpdates;
};

}  // namespace zelmor
