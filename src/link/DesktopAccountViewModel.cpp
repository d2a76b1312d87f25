#include "link/DesktopAccountViewModel.h"

#include "async/Sleep.h"
#include "async/TaskContext.h"
#include "link/DesktopAccountMessages.h"

#include <algorithm>
#include <stdexcept>

namespace zelmor {

namespace {

constexpr double firstRefreshPause = 1.0;  // seconds
constexpr double longestRefreshPause = 30.0;

}  // namespace

std::shared_ptr<DesktopAccountViewModel> DesktopAccountViewModel::create(const Services& services)
{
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
      analytics_(services.analytics)
{
}

// A connection or a sleep must not outlive the model that wanted it.
DesktopAccountViewModel::~DesktopAccountViewModel()
{
    realtimeTask_.cancel();
    pairingExpiryTask_.cancel();
    preferenceSyncTask_.cancel();
}

// ---- Start, stop and the realtime task

Task<void> DesktopAccountViewModel::start()
{
    return start(weak_from_this());
}

Task<void> DesktopAccountViewModel::start(Weak weak)
{
    co_await runBusy(weak, startWork(weak), false);
    if (const auto self = weak.lock())
        self->ensureRealtimeTask();
}

Task<void> DesktopAccountViewModel::startWork(Weak weak)
{
    std::shared_ptr<DesktopLinkClientProviding> client;
    if (const auto self = weak.lock())
        client = self->client_;
    else
        co_return;
    co_await client->registerDevice();
    co_await sendPendingDownloadEmail(weak);
    co_await refreshStatus(weak, true, false);
}

void DesktopAccountViewModel::stop()
{
    raiseGeneration();
    cancelTask(realtimeTask_);
    cancelTask(pairingExpiryTask_);
    cancelTask(preferenceSyncTask_);
}

void DesktopAccountViewModel::ensureRealtimeTask()
{
    if (realtimeTask_ || !realtime_)
        return;
    realtimeTask_ = spawn(executor_, runRealtime(weak_from_this(), realtime_, {}));
}

void DesktopAccountViewModel::restartRealtime()
{
    if (!realtime_)
        return;
    auto previous = std::exchange(realtimeTask_, {});
    previous.cancel();
    realtimeTask_ = spawn(executor_, runRealtime(weak_from_this(), realtime_, std::move(previous)));
}

// Two sessions never overlap: a new run waits for the one it replaces to end.
Task<void> DesktopAccountViewModel::runRealtime(Weak weak, std::shared_ptr<DesktopRealtimeProviding> realtime,
                                                TaskHandle<void> previous)
{
    if (previous)
        co_await previous;
    if (isCancelled() || weak.expired())
        co_return;
    co_await realtime->run([weak] { return requestRealtimeRefresh(weak); });
}

// ---- The busy wrapper

Task<void> DesktopAccountViewModel::runBusy(Weak weak, Task<void> work, bool watchPairing)
{
    std::int64_t notedGeneration = 0;
    std::int64_t notedPairingGeneration = 0;
    if (const auto self = weak.lock()) {
        self->isBusy.set(true);
        notedGeneration = self->generation.get();
        notedPairingGeneration = self->pairingGeneration_;
    } else {
        co_return;
    }

    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        failure = std::current_exception();
    }

    const auto self = weak.lock();
    if (!self)
        co_return;
    // A failure of work that was overtaken or called off no longer speaks for the link.
    const bool overtaken = self->generation.get() != notedGeneration ||
                           (watchPairing && self->pairingGeneration_ != notedPairingGeneration);
    if (failure && !overtaken && !isCancelled() && !isCancellationFailure(failure)) {
        self->setStatus(DesktopAccountStatus::offline(), true);
        self->errorMessage.set(std::string(busyErrorMessage(failure)));
    }
    self->isBusy.set(false);
}

// ---- The status refresh

Task<void> DesktopAccountViewModel::refreshStatus(bool applyPreferences, bool keepPairingIfUnlinked)
{
    return refreshStatus(weak_from_this(), applyPreferences, keepPairingIfUnlinked);
}

Task<void> DesktopAccountViewModel::refreshStatus(Weak weak, bool applyPreferences, bool keepPairingIfUnlinked)
{
    std::int64_t notedGeneration = 0;
    std::int64_t notedRevision = 0;
    bool wasPending = false;
    std::int64_t requestID = 0;
    std::shared_ptr<DesktopLinkClientProviding> client;
    if (const auto self = weak.lock()) {
        notedGeneration = self->generation.get();
        notedRevision = self->preferenceRevision_;
        wasPending = self->pendingPreferenceRequest_.has_value();
        requestID = ++self->refreshRequestID_;
        client = self->client_;
    } else {
        co_return;
    }

    std::optional<DesktopStatusSnapshot> answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->getStatus();
    } catch (...) {
        failure = std::current_exception();
    }

    auto self = weak.lock();
    if (!self)
        co_return;
    // Only the latest refresh since the last stop or sign-out applies, its failure included.
    if (isCancelled() || self->generation.get() != notedGeneration || self->refreshRequestID_ != requestID)
        co_return;
    if (failure)
        std::rethrow_exception(failure);

    self->errorMessage.set(std::nullopt);
    const auto* linked = answer->linked();
    if (!linked) {
        if (keepPairingIfUnlinked && self->status->isPairing())
            co_return;
        self->pendingPreferenceRequest_.reset();
        ++self->preferenceRevision_;
        self->setStatus(DesktopAccountStatus::signedOut(), true);
        self->analytics_.resetAnalyticsAfterUnlink();
        co_return;
    }

    const auto* current = self->status->linkedAccount();
    const bool accountChanged = current && current->id != linked->account.id;
    if (accountChanged) {
        self->pendingPreferenceRequest_.reset();
        ++self->preferenceRevision_;
    }
    cancelTask(self->pairingExpiryTask_);
    self->setStatus(DesktopAccountStatus::linked(linked->account), true);
    self->analytics_.identifyLinkedAccount(
        linked->account,
        linked->identityAction == DesktopStatusSnapshot::Linked::IdentityAction::reset_then_identify);

    // The account's settings are taken unless a local change made since the request would be lost;
    // a pending change is uploaded instead.
    const bool takePreferences = self->pendingPreferenceRequest_ || accountChanged ||
                                 (!wasPending && self->preferenceRevision_ == notedRevision);
    if (!applyPreferences || !takePreferences)
        co_return;
    self.reset();
    co_await applyRemotePreferences(weak, linked->preferences);
}

Task<void> DesktopAccountViewModel::requestRealtimeRefresh()
{
    return requestRealtimeRefresh(weak_from_this());
}

Task<void> DesktopAccountViewModel::requestRealtimeRefresh(Weak weak)
{
    if (const auto self = weak.lock()) {
        self->realtimeRefreshPending_ = true;
        if (self->realtimeRefreshRunning_)
            co_return;
        self->realtimeRefreshRunning_ = true;
    } else {
        co_return;
    }

    double pause = firstRefreshPause;
    for (;;) {
        if (const auto self = weak.lock()) {
            if (!self->realtimeRefreshPending_ || isCancelled()) {
                self->realtimeRefreshRunning_ = false;
                co_return;
            }
            self->realtimeRefreshPending_ = false;
        } else {
            co_return;
        }

        std::exception_ptr failure;
        try {
            co_await refreshStatus(weak, true, true);
        } catch (...) {
            failure = std::current_exception();
        }

        bool again = false;
        if (const auto self = weak.lock()) {
            if (failure) {
                // Waiting is news only when the server failed, not when the refresh was called off.
                if (!isCancelled() && !isCancellationFailure(failure))
                    self->errorMessage.set(std::string(DesktopAccountMessage::waitingToReconnect));
                self->realtimeRefreshPending_ = true;
            } else if (self->pendingPreferenceRequest_) {
                self->realtimeRefreshPending_ = true;
            }
            again = self->realtimeRefreshPending_;
        } else {
            co_return;
        }
        if (!again)
            continue;
        try {
            co_await sleepFor(pause);
        } catch (const CancellationError&) {
            // a pause cut short counts as finished; the loop's check ends a cancelled loop
        }
        pause = std::min(pause * 2, longestRefreshPause);
    }
}

// ---- Helpers

void DesktopAccountViewModel::setStatus(DesktopAccountStatus next, bool announce)
{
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
