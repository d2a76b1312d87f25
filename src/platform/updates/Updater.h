#pragma once

namespace zelmor {

// Checks for new versions of the application. Main thread only.
class Updater {
public:
    virtual ~Updater() = default;

    // True while a check runs or its windows are open.
    virtual bool sessionInProgress() const = 0;
    // A quiet probe: reports to the delegate and never shows a window. Does nothing while a
    // session is in progress.
    virtual void checkForUpdateInformation() = 0;
    // The user's check: shows the update, "up to date" or the error, and always ends with the
    // delegate's willFinishUpdateSession. A running probe is cancelled first; while another
    // user-initiated session is open, does nothing.
    virtual void checkForUpdates() = 0;
};

}  // namespace zelmor
