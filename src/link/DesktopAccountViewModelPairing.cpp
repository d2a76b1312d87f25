// Pairing sessions: opening one, its expiry, and calling it off.
#include "link/DesktopAccountViewModel.h"

#include "async/Sleep.h"
#include "async/TaskContext.h"
#include "async/WithOwner.h"
#include "link/DesktopAccountMessages.h"

#include <algorithm>

namespace zelmor {

Task<void> DesktopAccountViewModel::startPairing()
{
    return startPairing(weak_from_this());
}

Task<void> DesktopAccountViewModel::startPairing(Weak weak)
{
    struct Noted {
        std::int64_t pairingGeneration;
        std::int64_t generation;
    };
    const auto noted = withOwner(weak, [](DesktopAccountViewModel& self) {
        return Noted{++self.pairingGeneration_, self.generation.get()};
    });
    if (!noted)
        co_return;
    co_await runBusy(weak, pairingWork(weak, noted->generation, noted->pairingGeneration), {.watchPairing = true});
}

Task<void> DesktopAccountViewModel::pairingWork(Weak weak, std::int64_t notedGeneration,
                                                std::int64_t notedPairingGeneration)
{
    const auto client = withOwner(weak, &DesktopAccountViewModel::client_).value_or(nullptr);
    if (!client)
        co_return;
    co_await client->registerDevice();

    auto analyticsId = withOwner(weak, [](DesktopAccountViewModel& self) { return self.currentAnalyticsId_(); });
    if (!analyticsId)
        co_return;
    DesktopPairing session = co_await client->createPairingSession(std::move(*analyticsId));

    withOwner(weak, [&](DesktopAccountViewModel& self) {
        if (self.generation.get() != notedGeneration || self.pairingGeneration_ != notedPairingGeneration)
            return;
        self.setStatus(DesktopAccountStatus::pairing(session), false);
        self.errorMessage.set(std::nullopt);
        self.schedulePairingExpiry(session);
        self.ensureRealtimeTask();
    });
}

void DesktopAccountViewModel::schedulePairingExpiry(DesktopPairing session)
{
    pairingExpiryTask_.cancel();
    pairingExpiryTask_ = tasks_.spawn(expirePairing(weak_from_this(), std::move(session)));
}

// Waits on the monotonic clock for the wall-clock time left, so the application clock plays no part.
Task<void> DesktopAccountViewModel::expirePairing(Weak weak, DesktopPairing session)
{
    const auto delay = withOwner(weak, [&](const DesktopAccountViewModel& self) {
        return std::max(0.0, session.expiresAt - self.wallClock_.now());
    });
    if (!delay)
        co_return;
    try {
        co_await sleepFor(*delay);
    } catch (const CancellationError&) {
        // cut short counts as finished; the check below ends a cancelled expiry
    }
    if (isCancelled())
        co_return;
    withOwner(weak, [&](DesktopAccountViewModel& self) {
        // Only this very session expires: a new one, even with the same expiry, is not this task's.
        if (self.status->pairingSession() == nullptr || *self.status->pairingSession() != session)
            return;
        self.cancelPairing();
        self.errorMessage.set(std::string(DesktopAccountMessage::pairingExpired));
    });
}

void DesktopAccountViewModel::cancelPairing()
{
    ++pairingGeneration_;
    cancelTask(pairingExpiryTask_);
    if (status->isPairing())
        setStatus(DesktopAccountStatus::signedOut(), true);
}

}  // namespace zelmor
