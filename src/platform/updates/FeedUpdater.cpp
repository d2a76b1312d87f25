/*
 * Runs update checks against the JSON feed and reports them to the delegate and the user driver.
 * start records the check, re-arms the scheduled timer and spawns runSession in the sessions_
 * scope, and session_ keeps the handle of the single current session. The coroutines are static
 * and hold only a weak pointer. After each suspension they re-enter the updater through withOwner
 * and check isCancelled, because a user check may cancel a running session and the updater may be
 * destroyed mid-check. runCheck asks permission, fetches and reports, then hands user checks and
 * scheduled checks that found an update to showOutcome.
 */
#include "platform/updates/FeedUpdater.h"

#include "async/WithOwner.h"
#include "platform/http/URLText.h"
#include "platform/updates/UpdaterError.h"
#include "platform/updates/VersionComparator.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#ifndef ZELMOR_UPDATE_FEED_URL
#error "ZELMOR_UPDATE_FEED_URL must be defined by the build"
#endif

namespace zelmor {

FeedUpdater::FeedUpdater(std::shared_ptr<HttpTransport> transport, Executor& executor, std::string feedUrl,
                         std::string currentVersion, UpdaterDelegate& delegate,
                         std::shared_ptr<UpdateUserDriver> driver)
    : transport_(std::move(transport)), executor_(executor), feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)), delegate_(delegate), driver_(std::move(driver)),
      sessions_(executor)
{
    if (!transport_ || !driver_)
        throw std::invalid_argument("FeedUpdater needs a transport and a user driver");
}

std::string FeedUpdater::feedUrl(std::optional<std::string_view> environmentOverride)
{
    return overriddenHttpUrl(environmentOverride, ZELMOR_UPDATE_FEED_URL);
}

std::string FeedUpdater::feedUrlFromEnvironment()
{
    // getenv needs a terminated string, which the string_view constant does not promise. An unset
    // variable gives no override.
    const char* value = std::getenv(std::string(feedUrlVariable).c_str());
    return feedUrl(value ? std::optional<std::string_view>(value) : std::nullopt);
}

bool FeedUpdater::sessionInProgress() const
{
    return session_ && !session_.isDone();
}

void FeedUpdater::checkForUpdateInformation()
{
    // A probe requested while any session runs is dropped.
    if (!sessionInProgress())
        start(UpdateCheckKind::informationOnly);
}

void FeedUpdater::checkForUpdates()
{
    // A second user check is ignored, while a running probe or scheduled check gives way to the
    // new one.
    if (sessionInProgress()) {
        if (sessionKind_ == UpdateCheckKind::userInitiated)
            return;
        session_.cancel();  // the probe ends without a callback
    }
    start(UpdateCheckKind::userInitiated);
}

void FeedUpdater::startScheduledChecks(Schedule schedule)
{
    schedule_.emplace(std::move(schedule));
    scheduleNextCheck();
}

void FeedUpdater::start(UpdateCheckKind kind)
{
    sessionKind_ = kind;
    if (schedule_) {
        // Every attempt is stored before the delegate is asked, and the timer is re-armed a full
        // interval from now.
        schedule_->setLastCheckAt(schedule_->wallClock.now());
        scheduleNextCheck();
    }
    // The session holds only a weak pointer, so it does not keep the updater alive.
    session_ = sessions_.spawn(runSession(weak_from_this(), kind));
}

void FeedUpdater::scheduleNextCheck()
{
    if (!schedule_)
        return;
    const double now = schedule_->wallClock.now();
    auto last = schedule_->lastCheckAt();
    if (last && *last > now) {
        // The clock was set back: counting from a time that lies ahead would stop the checks for
        // as long, so the count starts again now.
        schedule_->setLastCheckAt(now);
        last = now;
    }
    // With the last check at 1000 and now at 50000, the wait is 1000 + 86400 - 50000 = 37400
    // seconds. A check that is overdue or was never made gets a wait of zero.
    const double wait = last ? std::max(0.0, *last + scheduledCheckInterval - now) : 0.0;
    scheduledCheck_ = executor_.postAfter(wait, [weak = weak_from_this()] {
        withOwner(weak, &FeedUpdater::runScheduledCheck);
    });
}

void FeedUpdater::runScheduledCheck()
{
    if (sessionInProgress())
        return;  // its end arms the next one
    // The timer counts monotonic time: a clock set since it was armed may leave the check not yet due.
    const double now = schedule_->wallClock.now();
    // When the check is not yet due by the wall clock, the timer is re-armed from the stored time
    // instead of checking.
    if (const auto last = schedule_->lastCheckAt(); last && (*last > now || now - *last < scheduledCheckInterval)) {
        scheduleNextCheck();
        return;
    }
    start(UpdateCheckKind::scheduled);
}

Task<> FeedUpdater::runSession(std::weak_ptr<FeedUpdater> weak, UpdateCheckKind kind)
{
    co_await runCheck(weak, kind);
    // A cancelled session was taken over by another one, which arms the timer itself.
    if (!isCancelled())
        withOwner(weak, &FeedUpdater::scheduleNextCheck);
}

bool FeedUpdater::permitCheck(UpdateCheckKind kind)
{
    std::exception_ptr refusal;
    // The delegate may set its own refusal; without one, a generic feed error is reported.
    if (delegate_.mayPerformUpdateCheck(kind, refusal))
        return true;
    if (!refusal)
        refusal = std::make_exception_ptr(UpdaterError(UpdaterError::feedFailed, "The update check was refused."));
    delegate_.didAbortWithError(refusal);
    if (kind == UpdateCheckKind::userInitiated)
        delegate_.willFinishUpdateSession();  // no window will show, so the session ends here
    return false;
}

Task<std::optional<UpdateItem>> FeedUpdater::fetchUpdate(std::shared_ptr<HttpTransport> transport,
                                                         std::string feedUrl, std::string currentVersion)
{
    HttpRequest request;
    request.url = std::move(feedUrl);
    request.headers = {{"Accept", "application/json"}};
    request.timeoutSeconds = feedTimeoutSeconds;
    // The size limit is passed to the transport and is checked again by decodeUpdateFeed.
    request.maximumResponseBytes = maximumUpdateFeedBytes;
    HttpResponse response;
    try {
        response = co_await transport->send(std::move(request));
    } catch (const HttpTransportError& error) {
        throw UpdaterError(UpdaterError::feedFailed, std::string("The update feed could not be reached: ") +
                                                         error.what() + ".");
    }
    // Any status outside 200 to 299, such as 304, is a failure.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw UpdaterError(UpdaterError::feedFailed, "The update feed answered with HTTP status " +
                                                         std::to_string(response.statusCode) + ".");
    // A missing body is decoded as empty text, which is refused.
    UpdateItem item = decodeUpdateFeed(response.body.value_or(""));
    // Only a strictly newer version counts; an equal one gives none.
    if (compareVersions(item.version, currentVersion) > 0)
        co_return item;
    co_return std::nullopt;
}

Task<> FeedUpdater::runCheck(std::weak_ptr<FeedUpdater> weak, UpdateCheckKind kind)
{
    if (isCancelled())
        co_return;
    using Fetch = Task<std::optional<UpdateItem>>;
    // Permission is asked before any suspension. withOwner's optional is flattened, so a destroyed
    // updater also gives no fetch.
    auto fetch = withOwner(weak, [&](FeedUpdater& self) -> std::optional<Fetch> {
        if (!self.permitCheck(kind))
            return std::nullopt;
        return fetchUpdate(self.transport_, self.feedUrl_, self.currentVersion_);
    }).value_or(std::nullopt);
    if (!fetch)
        co_return;

    std::optional<UpdateItem> update;
    std::optional<UpdaterError> failure;
    try {
        // While suspended, the session may be cancelled or the updater destroyed; both are checked
        // after it resumes.
        update = co_await std::move(*fetch);
    } catch (const CancellationError&) {
        co_return;  // a user-initiated check took over, or the updater is going away
    } catch (const UpdaterError& error) {
        failure = error;
    } catch (const std::exception& error) {
        // Any other exception becomes a feed failure carrying its message.
        failure = UpdaterError(UpdaterError::feedFailed, error.what());
    }

    if (isCancelled())
        co_return;
    const auto driver = withOwner(weak, [&](FeedUpdater& self) -> std::shared_ptr<UpdateUserDriver> {
        // Every kind reports its outcome to the delegate; only the windows depend on the kind.
        self.reportOutcome(update, failure ? std::make_exception_ptr(*failure) : nullptr);
        // A probe shows nothing; a scheduled check shows only an update it found.
        if (kind == UpdateCheckKind::informationOnly || (kind == UpdateCheckKind::scheduled && !update))
            return nullptr;
        return self.driver_;
    }).value_or(nullptr);
    if (!driver)
        co_return;

    co_await showOutcome(weak, driver, std::move(update), std::move(failure));
    // Skipped when the session was cancelled or the updater is gone by the time the windows close.
    if (auto* delegate = liveDelegate(weak))
        delegate->willFinishUpdateSession();
}

UpdaterDelegate* FeedUpdater::liveDelegate(const std::weak_ptr<FeedUpdater>& weak)
{
    if (isCancelled())
        return nullptr;
    return withOwner(weak, [](FeedUpdater& self) { return &self.delegate_; }).value_or(nullptr);
}

void FeedUpdater::reportOutcome(const std::optional<UpdateItem>& update, std::exception_ptr failure)
{
    // Exactly one of the three callbacks fires, and a failure takes precedence.
    if (failure)
        delegate_.didAbortWithError(failure);
    else if (update)
        delegate_.didFindValidUpdate(*update);
    else
        delegate_.didNotFindUpdate();
}

Task<> FeedUpdater::showOutcome(std::weak_ptr<FeedUpdater> weak, std::shared_ptr<UpdateUserDriver> driver,
                                std::optional<UpdateItem> update, std::optional<UpdaterError> failure)
{
    auto* delegate = liveDelegate(weak);
    if (update && delegate) {
        delegate->willHandleShowingUpdate(true, *update);
        const auto choice = co_await driver->showUpdateFound(*update);
        // Checked again because the updater may have gone, or the session been cancelled, while
        // the window was open.
        delegate = liveDelegate(weak);
        if (choice == UpdateUserDriver::UpdateChoice::later || !delegate)
            co_return;
        delegate->willInstallUpdate(*update);
        if (driver->openDownloadPage(update->downloadUrl))
            co_return;
        // A page that does not open is reported, and then the code falls through to the error
        // alert below.
        failure = UpdaterError(UpdaterError::installationFailed,
                               "The download page could not be opened: " + update->downloadUrl);
        delegate->didAbortWithError(std::make_exception_ptr(*failure));
    }
    // Reached without a delegate only when the updater was already gone or cancelled at the start.
    if (!delegate)
        co_return;
    delegate->willShowModalAlert();
    if (failure)
        co_await driver->showUpdaterError(*failure);
    else
        co_await driver->showUpToDate();
}

}  // namespace zelmor
