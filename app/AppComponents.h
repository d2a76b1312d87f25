#pragma once

#include "async/Task.h"
#include "link/DesktopAccountProviding.h"
#include "link/DesktopLinkClientProviding.h"
#include "platform/updates/Updater.h"
#include "platform/updates/UpdaterDelegate.h"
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

// The parts built for the delegate: the account model over the link client, and the updater
// over its delegate. A factory may give nothing: the application then runs without that part, as
// the notch model does without an account.
struct AppComponents {
    std::function<std::shared_ptr<AppAccountModel>(std::shared_ptr<DesktopLinkClientProviding> client,
                                                   SettingsStore& settings)>
        makeAccountModel;
    // The updater, started, reporting to `delegate`, which outlives it; its scheduled checks count
    // from the last check stored in `settings`.
    std::function<std::shared_ptr<Updater>(UpdaterDelegate& delegate, SettingsStore& settings)> makeUpdater;
};

}  // namespace zelmor
