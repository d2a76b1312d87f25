// Pairing sessions: opening one, its expiry, and calling it off.
#include "link/DesktopAccountViewModel.h"

#include "async/Sleep.h"
#include "async/TaskContext.h"
#include "link/DesktopAccountMessages.h"

#include <algorithm>

namespace zelmor {

Task<void> DesktopAccountViewModel::startPairing()
{
    return startPairing(weak_from_this());
}

Task<void> DesktopAccountViewModel::startPairing(Weak weak)
{
    std::int64_t notedGeneration = 0;
    std::int64_t notedPairingGeneration = 0;
    if (const auto self = weak.lock()) {
        notedPairingGeneration = ++self->pairingGeneration_;
        notedGeneration = self->generation.get();
    } else {
        co_return;
    }
    co_await runBusy(weak, pairingWork(weak, notedGeneration, notedPairingGeneration), true);
}

Task<void> DesktopAccountViewModel::pairingWork(Weak weak, std::int64_t notedGeneration,
                                                std::int64_t notedPairingGeneration)
{
    std::shared_ptr<DesktopLinkClientProviding> client;
    if (const auto self = weak.lock())
        client = self->client_;
    else
        co_return;
    co_await client->registerDevice();

    std::optional<std::string> analyticsId;
    if (const auto self = weak.lock())
        analyticsId = self->currentAnalyticsId_();
    else
        co_return;
    DesktopPairing session = co_await client->createPairingSession(std::move(analyticsId));

    const auto self = weak.lock();
    if (!self || self->generation.get() != notedGeneration || self->pairingGeneration_ != notedPairingGeneration)
        co_return;
    self->setStatus(DesktopAccountStatus::pairing(session), false);
    self->errorMessage.set(std::nullopt);
    self->schedulePairingExpiry(session);
    self->ensureRealtimeTask();
}

void DesktopAccountViewModel::schedulePairingExpiry(DesktopPairing session)
{
    pairingExpiryTask_.cancel();
    pairingExpiryTask_ = spawn(executor_, expirePairing(weak_from_this(), std::move(session)));
}

// Waits on the monotonic clock for the wall-clock time left, so the application clock plays no part.
Task<void> DesktopAccountViewModel::expirePairing(Weak weak, DesktopPairing session)
{
    double delay = 0;
    if (const auto self = weak.lock())
        delay = std::max(0.0, session.expiresAt - self->wallClock_.now());
    else
        co_return;
    try {
        co_await sleepFor(delay);
    } catch (const CancellationError&) {
        // cut short counts as finished; the check below ends a cancelled expiry
    }
    if (isCancelled())
        co_return;
    const auto self = weak.lock();
    // Only this very session expires: a new one, even with the same expiry, is not this task's.
    if (!self || self->status->pairingSession() == nullptr || *self->status->pairingSession() != session)
        co_return;
    self->cancelPairing();
    self->errorMessage.set(std::string(DesktopAccountMessage::pairingExpired));
}

void DesktopAccountViewModel::cancelPairing()
{
    ++pairingGeneration_;
    cancelTask(pairingExpiryTask_);
    if (status->isPairing())
        setStatus(DesktopAccountStatus::signedOut(), true);
}

}  // namespace zelmor
