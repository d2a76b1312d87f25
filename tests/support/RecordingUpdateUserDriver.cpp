/*
 * Each show method appends a line to `events`, then awaits waitForAnswer(), which returns `choice`
 * at once or, with `holdWindows`, keeps the completion in `pending_` until closeWindow() resolves
 * it or cancellation rejects it.
 */
#include "support/RecordingUpdateUserDriver.h"

#include <stdexcept>
#include <utility>

namespace zelmor::testing {

Task<UpdateUserDriver::UpdateChoice> RecordingUpdateUserDriver::showUpdateFound(UpdateItem item)
{
    events.push_back("update found " + item.version + " (" + item.displayVersion + ")");
    co_return co_await waitForAnswer();
}

Task<> RecordingUpdateUserDriver::showUpToDate()
{
    events.push_back("up to date");
    co_await waitForAnswer();
}

Task<> RecordingUpdateUserDriver::showUpdaterError(UpdaterError error)
{
    events.push_back("error: " + std::string(error.what()));
    co_await waitForAnswer();
}

bool RecordingUpdateUserDriver::openDownloadPage(const std::string& url)
{
    events.push_back("open " + url);
    return canOpenPages;
}

void RecordingUpdateUserDriver::closeWindow()
{
    // A test can't close a window that never opened or was already answered.
    if (!pending_)
        throw std::logic_error("no window is open");
    // Cleared before resolving, so any code the resolution runs sees no window open.
    auto completion = std::exchange(pending_, std::nullopt);
    completion->resolve(choice);
}

Task<UpdateUserDriver::UpdateChoice> RecordingUpdateUserDriver::waitForAnswer()
{
    if (!holdWindows)
        co_return choice;
    auto hold = [this](Completion<UpdateChoice> completion) {
        pending_.emplace(completion);
        // On cancellation the journal gets a line, `pending_` is emptied and the held completion
        // is rejected with CancellationError.
        completion.onCancel([this] {
            events.push_back("window closed by cancellation");
            auto held = std::exchange(pending_, std::nullopt);
            held->reject(std::make_exception_ptr(CancellationError()));
        });
    };
    co_return co_await suspendUntil<UpdateChoice>(hold);
}

}  // namespace zelmor::testing
