#pragma once

#include "async/Completion.h"
#include "platform/updates/UpdateUserDriver.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmor::testing {

// The update windows as a journal: each window and page it is asked to show is one line of
// `events` ("update found 28 (1.5)", "up to date", "error: ...", "open https://..."). A window
// answers `choice` on the next turn, or, with `holdWindows`, stays open until closeWindow().
class RecordingUpdateUserDriver final : public UpdateUserDriver {
public:
    Task<UpdateChoice> showUpdateFound(UpdateItem item) override;
    Task<> showUpToDate() override;
    Task<> showUpdaterError(UpdaterError error) override;
    bool openDownloadPage(const std::string& url) override;

    bool windowOpen() const { return pending_.has_value(); }
    // Answers the held window with `choice`.
    void closeWindow();

    std::vector<std::string> events;
    UpdateChoice choice = UpdateChoice::later;
    bool holdWindows = false;
    bool canOpenPages = true;

private:
    Task<UpdateChoice> waitForAnswer();

    std::optional<Completion<UpdateChoice>> pending_;
};

}  // namespace zelmor::testing
