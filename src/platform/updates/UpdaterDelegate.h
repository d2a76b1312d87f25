#pragma once

#include "platform/updates/UpdateItem.h"

#include <exception>

namespace zelmor {

// Who asked for an update check.
enum class UpdateCheckKind {
    userInitiated,    // the user asked; the session shows windows
    informationOnly,  // a quiet probe: callbacks only, never a window
    scheduled,        // the updater's own background schedule
};

// What an updater tells its delegate, on the main thread. Every check begins with
// mayPerformUpdateCheck; the "will..." callbacks concern the windows of a user-initiated check.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Whether the check may run. A refusal stores its reason in `error`, which the updater then
    // hands to didAbortWithError.
    virtual bool mayPerformUpdateCheck(UpdateCheckKind kind, std::exception_ptr& error) = 0;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    // The user chose to install `item`.
    virtual void willInstallUpdate(const UpdateItem& item) = 0;
    // The check was refused or failed; `error` is the refusal or an UpdaterError.
    virtual void didAbortWithError(std::exception_ptr error) = 0;
    // Whether the updater's own window will show `item`.
    virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item) = 0;
    // An alert (up to date, or an error) is about to show.
    virtual void willShowModalAlert() = 0;
    // The user-initiated session has ended: its window or alert closed, or none was shown.
    virtual void willFinishUpdateSession() = 0;
};

}  // namespace zelmor
