#pragma once

#include "async/Task.h"
#include "platform/updates/UpdateItem.h"
#include "platform/updates/UpdaterError.h"

#include <string>

namespace zelmor {

// The windows of a user-initiated update check. Each task ends when the user closes its
// window; cancelling the task closes the window.
class UpdateUserDriver {
public:
    enum class UpdateChoice {
        download,  // open the download page
        later,     // "Later", or the window was closed
    };

    virtual ~UpdateUserDriver() = default;

    virtual Task<UpdateChoice> showUpdateFound(UpdateItem item) = 0;
    // "Zelmor Prayer is up to date."
    virtual Task<> showUpToDate() = 0;
    virtual Task<> showUpdaterError(UpdaterError error) = 0;
    // Hands `url` to the user's browser; false when nothing could open it.
    virtual bool openDownloadPage(const std::string& url) = 0;
};

}  // namespace zelmor
