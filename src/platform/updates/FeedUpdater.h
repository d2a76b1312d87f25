#pragma once

#include "async/Executor.h"
#include "async/ScopedTimer.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "async/TaskScope.h"
#include "platform/http/HttpTransport.h"
#include "platform/updates/UpdateFeed.h"
#include "platform/updates/UpdateUserDriver.h"
#include "platform/updates/Updater.h"
#include "platform/updates/UpdaterDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// An updater over our JSON feed (see UpdateFeed.h). An update is found when the feed's version is
// newer than the running build's by compareVersions. "Installing" opens the download page; a
// distribution or the user installs, nothing here replaces the program.
//
// Callbacks, each on the main thread, after mayPerformUpdateCheck allowed the check:
//   update found   didFindValidUpdate; user check: willHandleShowingUpdate(true), the window,
//                  then on "Download" willInstallUpdate and the page opens
//   no update      didNotFindUpdate; user check: willShowModalAlert, "up to date"
//   failure        didAbortWithError; user check: willShowModalAlert, the error
// A refused check gets didAbortWithError with the refusal. A user-initiated check always ends
// with exactly one willFinishUpdateSession, once its window or alert closes or at once when none
// shows.
//
// Once startScheduledChecks is called, the updater also checks on its own every
// `scheduledCheckInterval` of wall-clock time, counted from the last check of any kind. A
// scheduled check is quiet like a probe except when it finds an update: then it shows the update
// window as a user check does (willHandleShowingUpdate first, willFinishUpdateSession once the
// window closes). Main thread only; create it with make_shared.
class FeedUpdater final : public Updater, public std::enable_shared_from_this<FeedUpdater> {
public:
    static constexpr double feedTimeoutSeconds = 30;
    static constexpr double scheduledCheckInterval = 86400;  // seconds of wall-clock time

    // Where the scheduled checks count from: the time of the last check (seconds since the Unix
    // epoch), kept across runs by the caller.
    struct Schedule {
        const WallClock& wallClock;
        std::function<std::optional<double>()> lastCheckAt;
        std::function<void(double)> setLastCheckAt;
    };

    // `delegate` must outlive the updater. `currentVersion` is the running build's number.
    FeedUpdater(std::shared_ptr<HttpTransport> transport, Executor& executor, std::string feedUrl,
                std::string currentVersion, UpdaterDelegate& delegate, std::shared_ptr<UpdateUserDriver> driver);
    FeedUpdater(const FeedUpdater&) = delete;
    FeedUpdater& operator=(const FeedUpdater&) = delete;

    static constexpr std::string_view feedUrlVariable = "ZELMOR_UPDATE_FEED_URL";

    // The feed address: `environmentOverride` (ZELMOR_UPDATE_FEED_URL) when it is set, non-empty and
    // an http or https URL, else the one this build was configured with.
    static std::string feedUrl(std::optional<std::string_view> environmentOverride);
    static std::string feedUrlFromEnvironment();

    // Starts the scheduled checks: the first one `scheduledCheckInterval` after the stored last
    // check, on a later turn when that has passed or no check is stored. Every check attempted from
    // now on, of any kind and whether the delegate allows it or not, is stored as the last one. A
    // scheduled check never starts while a session is in progress; it waits for the session's end.
    void startScheduledChecks(Schedule schedule);

    bool sessionInProgress() const override;
    void checkForUpdateInformation() override;
    void checkForUpdates() override;

private:
    // The feed's update when it is newer than `currentVersion`, none when it is not; a failure throws.
    static Task<std::optional<UpdateItem>> fetchUpdate(std::shared_ptr<HttpTransport> transport, std::string feedUrl,
                                                       std::string currentVersion);
    // One check, then the next scheduled one is armed.
    static Task<> runSession(std::weak_ptr<FeedUpdater> weak, UpdateCheckKind kind);
    static Task<> runCheck(std::weak_ptr<FeedUpdater> weak, UpdateCheckKind kind);
    // The windows of a user-initiated check.
    static Task<> showOutcome(std::weak_ptr<FeedUpdater> weak, std::shared_ptr<UpdateUserDriver> driver,
                              std::optional<UpdateItem> update, std::optional<UpdaterError> failure);
    // The delegate while the updater lives and its check goes on. The delegate outlives the updater,
    // so the pointer holds until the caller next suspends.
    static UpdaterDelegate* liveDelegate(const std::weak_ptr<FeedUpdater>& weak);

    void start(UpdateCheckKind kind);
    // Arms the timer for the next scheduled check, from the stored last check.
    void scheduleNextCheck();
    void runScheduledCheck();
    bool permitCheck(UpdateCheckKind kind);
    void reportOutcome(const std::optional<UpdateItem>& update, std::exception_ptr failure);
    void install(const UpdateItem& item);

    std::shared_ptr<HttpTransport> transport_;
    Executor& executor_;
    std::string feedUrl_;
    std::string currentVersion_;
    UpdaterDelegate& delegate_;
    std::shared_ptr<UpdateUserDriver> driver_;
    TaskHandle<> session_;
    UpdateCheckKind sessionKind_ = UpdateCheckKind::informationOnly;
    std::optional<Schedule> schedule_;
    ScopedTimer scheduledCheck_;
    // Last, so that a session under way is cancelled before anything it uses goes.
    TaskScope sessions_;
};

}  // namespace zelmor
