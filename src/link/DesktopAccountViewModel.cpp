/*
 * Keeps the link model's life cycle, its realtime session and its status refresh. start() runs
 * registration, the pending download e-mail and a first refresh inside runBusy(), which owns the
 * busy flag and turns a failure that still applies into `offline`; the realtime task follows. Each
 * realtime event calls requestRealtimeRefresh(), whose single loop runs refreshStatus() again with
 * a growing pause while failures or an upload remain. Every coroutine holds the model weakly and
 * re-locks it through withOwner() after each await, comparing the counters it noted before.
 */
#include "link/DesktopAccountViewModel.h"

#include "async/Sleep.h"
#include "async/TaskContext.h"
#include "async/WithOwner.h"
#include "link/DesktopAccountMessages.h"

#include <algorithm>
#include <stdexcept>

namespace zelmor {

namespace {

// After each pass that must be repeated the pause doubles up to the cap: 1, 2, 4, 8, 16, then 30
// (not 32) and 30 from then on.
constexpr double firstRefreshPause = 1.0;  // seconds
constexpr double longestRefreshPause = 30.0;

}  // namespace

std::shared_ptr<DesktopAccountViewModel> DesktopAccountViewModel::create(const Services& services)
{
    // The constructor is private, so every model comes from here inside a shared_ptr, which
    // weak_from_this() needs.
    if (!services.client || !services.currentAnalyticsId || !services.identifyEmail)
        throw std::invalid_argument("the account model needs its link client and both analytics functions");
    return std::shared_ptr<DesktopAccountViewModel>(new DesktopAccountViewModel(services));
}

DesktopAccountViewModel::DesktopAccountViewModel(const Services& services)
    : status(services.executor, DesktopAccountStatus::starting()),
      isBusy(services.executor, false),
      errorMessage(services.executor, std::nullopt),
      lastSyncedAt(services.executor, std::nullopt),
      generation(services.executor, 0),
      client_(services.client),
      settings_(services.settings),
      realtime_(services.realtime),
      currentAnalyticsId_(services.currentAnalyticsId),
      identifyEmail_(services.identifyEmail),
      executor_(services.executor),
      wallClock_(services.wallClock),
      defaults_(services.defaults),
      analytics_(services.analytics),
      tasks_(services.executor)
{
}

// ---- Start, stop and the realtime task

Task<void> DesktopAccountViewModel::start()
{
    return start(weak_from_this());
}

Task<void> DesktopAccountViewModel::start(Weak weak)
{
    // Without watchPairing a start failure goes stale only when `generation` moves, not when a
    // pairing starts or is cancelled; runBusy catches every failure, so the realtime task is
    // ensured even after a failed start.
    co_await runBusy(weak, startWork(weak), {.watchPairing = false});
    withOwner(weak, &DesktopAccountViewModel::ensureRealtimeTask);
}

Task<void> DesktopAccountViewModel::startWork(Weak weak)
{
    // The client is copied out so it lives across the awaits without keeping the model alive; an
    // empty result means the model is gone.
    const auto client = withOwner(weak, &DesktopAccountViewModel::client_).value_or(nullptr);
    if (!client)
        co_return;
    // A registration failure skips the e-mail and the refresh and reaches runBusy, which may show
    // `offline`.
    co_await client->registerDevice();
    co_await sendPendingDownloadEmail(weak);
    co_await refreshStatus(weak, {.applyPreferences = true, .keepPairingIfUnlinked = false});
}

void DesktopAccountViewModel::stop()
{
    // Any refresh or busy operation that noted the old value now drops both its answer and its
    // failure.
    raiseGeneration();
    // cancelTask also empties each handle, so ensureRealtimeTask() and queuePreferenceSync() can
    // start new tasks after a stop.
    cancelTask(realtimeTask_);
    cancelTask(pairingExpiryTask_);
    cancelTask(preferenceSyncTask_);
}

void DesktopAccountViewModel::ensureRealtimeTask()
{
    if (realtimeTask_ || !realtime_)
        return;
    realtimeTask_ = tasks_.spawn(runRealtime(weak_from_this(), realtime_, {}));
}

void DesktopAccountViewModel::restartRealtime()
{
    if (!realtime_)
        return;
    // The slot is emptied before the old run is cancelled and handed to the new run, which waits
    // for it to end before opening a session.
    auto previous = std::exchange(realtimeTask_, {});
    previous.cancel();
    realtimeTask_ = tasks_.spawn(runRealtime(weak_from_this(), realtime_, std::move(previous)));
}

// Two sessions never overlap: a new run waits for the one it replaces to end.
Task<void> DesktopAccountViewModel::runRealtime(Weak weak, std::shared_ptr<DesktopRealtimeProviding> realtime,
                                                TaskHandle<void> previous)
{
    if (previous)
        co_await previous;
    // A run cancelled while it waited, by a later restart or by stop(), opens no session.
    if (isCancelled() || weak.expired())
        co_return;
    // The callback captures only the weak pointer, so the session never keeps the model alive.
    co_await realtime->run([weak] { return requestRealtimeRefresh(weak); });
}

// ---- The busy wrapper

Task<void> DesktopAccountViewModel::runBusy(Weak weak, Task<void> work, BusyOptions options)
{
    struct Noted {
        std::int64_t generation;
        std::int64_t pairingGeneration;
    };
    // The flag is set and both counters are noted in one step; with the model gone the work is not
    // awaited.
    const auto noted = withOwner(weak, [](DesktopAccountViewModel& self) {
        self.isBusy.set(true);
        return Noted{self.generation.get(), self.pairingGeneration_};
    });
    if (!noted)
        co_return;

    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }

    withOwner(weak, [&](DesktopAccountViewModel& self) {
        // A failure of work that was overtaken or called off no longer speaks for the link.
        const bool overtaken = self.generation.get() != noted->generation ||
                               (options.watchPairing && self.pairingGeneration_ != noted->pairingGeneration);
        if (failure && !overtaken && !isCancelled() && !isCancellationFailure(failure)) {
            self.setStatus(DesktopAccountStatus::offline(), true);
            self.errorMessage.set(std::string(busyErrorMessage(failure)));
        }
        // Cleared whether or not the work failed.
        self.isBusy.set(false);
    });
}

// ---- The status refresh

Task<void> DesktopAccountViewModel::refreshStatus(StatusRefreshOptions options)
{
    return refreshStatus(weak_from_this(), options);
}

Task<void> DesktopAccountViewModel::refreshStatus(Weak weak, StatusRefreshOptions options)
{
    struct Noted {
        std::int64_t generation;
        std::int64_t revision;
        bool wasPending;
        std::int64_t requestID;
        std::shared_ptr<DesktopLinkClientProviding> client;
    };
    // Each refresh takes a new ID, so an answer to an earlier refresh is dropped once a later one
    // has begun.
    const auto noted = withOwner(weak, [](DesktopAccountViewModel& self) {
        return Noted{self.generation.get(), self.preferenceRevision_, self.pendingPreferenceRequest_.has_value(),
                     ++self.refreshRequestID_, self.client_};
    });
    if (!noted)
        co_return;

    std::optional<DesktopStatusSnapshot> answer;
    std::exception_ptr failure;
    try {
        answer = co_await noted->client->getStatus();
    } catch (...) {
        failure = std::current_exception();
    }

    // The account's settings, when the answer is to be written into the local ones.
    using Preferences = std::optional<DesktopPrayerPreferences>;
    auto preferences = withOwner(weak, [&](DesktopAccountViewModel& self) -> Preferences {
        // Only the latest refresh since the last stop or sign-out applies, its failure included.
        if (isCancelled() || self.generation.get() != noted->generation || self.refreshRequestID_ != noted->requestID)
            return std::nullopt;
        if (failure)
            std::rethrow_exception(failure);

        self.errorMessage.set(std::nullopt);
        const auto* linked = answer->linked();
        if (!linked) {
            // Otherwise an unlinked answer drops the pending upload and raises the revision, so an
            // upload in flight discards its answer.
            if (options.keepPairingIfUnlinked && self.status->isPairing())
                return std::nullopt;
            self.pendingPreferenceRequest_.reset();
            ++self.preferenceRevision_;
            self.setStatus(DesktopAccountStatus::signedOut(), true);
            self.analytics_.resetAnalyticsAfterUnlink();
            return std::nullopt;
        }

        const auto* current = self.status->linkedAccount();
        // Only a switch between two linked accounts counts; the first link after pairing keeps the
        // local pending change.
        const bool accountChanged = current && current->id != linked->account.id;
        if (accountChanged) {
            self.pendingPreferenceRequest_.reset();
            ++self.preferenceRevision_;
        }
        cancelTask(self.pairingExpiryTask_);
        self.setStatus(DesktopAccountStatus::linked(linked->account), true);
        self.analytics_.identifyLinkedAccount(
            linked->account,
            linked->identityAction == DesktopStatusSnapshot::Linked::IdentityAction::reset_then_identify);

        // The account's settings are taken unless a local change made since the request would be
        // lost; a pending change is uploaded instead.
        const bool takePreferences = self.pendingPreferenceRequest_ || accountChanged ||
                                     (!noted->wasPending && self.preferenceRevision_ == noted->revision);
        if (!options.applyPreferences || !takePreferences)
            return std::nullopt;
        return linked->preferences;
    }).value_or(std::nullopt);
    // Written outside the lock because applyRemotePreferences() may await an upload first.
    if (preferences)
        co_await applyRemotePreferences(weak, std::move(*preferences));
}

Task<void> DesktopAccountViewModel::requestRealtimeRefresh()
{
    return requestRealtimeRefresh(weak_from_this());
}

Task<void> DesktopAccountViewModel::requestRealtimeRefresh(Weak weak)
{
    // A loop already running takes the request up.
    const auto startsLoop = withOwner(weak, [](DesktopAccountViewModel& self) {
        // Set even when a loop runs, so the running loop makes one more pass.
        self.realtimeRefreshPending_ = true;
        return !std::exchange(self.realtimeRefreshRunning_, true);
    });
    if (!startsLoop.value_or(false))
        co_return;

    double pause = firstRefreshPause;
    for (;;) {
        const auto passDue = withOwner(weak, [](DesktopAccountViewModel& self) {
            // Clearing the running flag in the same step that finds nothing pending lets the next
            // request start a new loop.
            if (!self.realtimeRefreshPending_ || isCancelled()) {
                self.realtimeRefreshRunning_ = false;
                return false;
            }
            self.realtimeRefreshPending_ = false;
            return true;
        });
        if (!passDue.value_or(false))
            co_return;

        std::exception_ptr failure;
        try {
            co_await refreshStatus(weak, {.applyPreferences = true, .keepPairingIfUnlinked = true});
        } catch (...) {
            failure = std::current_exception();
        }

        const auto again = withOwner(weak, [&](DesktopAccountViewModel& self) {
            if (failure) {
                // Waiting is news only when the server failed, not when the refresh was called off.
                if (!isCancelled() && !isCancellationFailure(failure))
                    self.errorMessage.set(std::string(DesktopAccountMessage::waitingToReconnect));
                // A failed pass or a still-pending upload asks for another pass after the pause.
                self.realtimeRefreshPending_ = true;
            } else if (self.pendingPreferenceRequest_) {
                self.realtimeRefreshPending_ = true;
            }
            return self.realtimeRefreshPending_;
        });
        if (!again)
            co_return;
        // With nothing pending the check at the top ends the loop at once; a pass requested during
        // this refresh still waits for the pause.
        if (!*again)
            continue;
        try {
            co_await sleepFor(pause);
        } catch (const CancellationError&) {
            // a pause cut short counts as finished; the loop's check ends a cancelled loop
        }
        // The pause never shrinks within a loop; a new loop starts again at one second.
        pause = std::min(pause * 2, longestRefreshPause);
    }
}

// ---- Helpers

void DesktopAccountViewModel::setStatus(DesktopAccountStatus next, bool announce)
{
    // The status is stored before the callback runs, so the callback reads the new value.
    status.set(std::move(next));
    if (announce && onStatusChanged)
        onStatusChanged();
}

void DesktopAccountViewModel::cancelTask(TaskHandle<void>& task)
{
    task.cancel();
    task = {};
}

}  // namespace zelmor
