// Sign-out and the download-link e-mail.
#include "link/DesktopAccountViewModel.h"

#include "api/DesktopLinkAPIError.h"
#include "async/WithOwner.h"
#include "link/DesktopAccountMessages.h"

namespace zelmor {

namespace {

// The server refused the address for good: any 4xx but "too many requests".
bool isRefusal(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(underlyingLinkError(failure));
    } catch (const DesktopLinkAPIError& error) {
        return error.kind == DesktopLinkAPIError::Kind::httpStatus && error.statusCode >= 400 &&
               error.statusCode <= 499 && error.statusCode != 429;
    } catch (...) {
        return false;
    }
}

}  // namespace

Task<void> DesktopAccountViewModel::signOut()
{
    return signOut(weak_from_this());
}

Task<void> DesktopAccountViewModel::signOut(Weak weak)
{
    // At once: every answer still on its way is dropped from now on.
    if (!withOwner(weak, &DesktopAccountViewModel::raiseGeneration))
        co_return;
    co_await runBusy(weak, signOutWork(weak), {.watchPairing = false});
}

Task<void> DesktopAccountViewModel::signOutWork(Weak weak)
{
    const auto client = withOwner(weak, &DesktopAccountViewModel::client_).value_or(nullptr);
    if (!client)
        co_return;
    co_await client->signOutDevice();

    // The server has let go: the local state follows whatever happened meanwhile.
    withOwner(weak, [](DesktopAccountViewModel& self) {
        self.raiseGeneration();
        self.pendingPreferenceRequest_.reset();
        ++self.preferenceRevision_;
        cancelTask(self.preferenceSyncTask_);
        cancelTask(self.pairingExpiryTask_);
        self.setStatus(DesktopAccountStatus::signedOut(), true);
        self.errorMessage.set(std::nullopt);
        self.analytics_.resetAnalyticsAfterUnlink();
    });
}

void DesktopAccountViewModel::submitDownloadEmail(std::string email)
{
    const bool identityReset = identifyEmail_(email);
    defaults_.setString(pendingDownloadEmailKey, std::move(email));
    // The shown QR code carries the old anonymous identity.
    if (identityReset && status->isPairing())
        spawn(executor_, recreatePairingSession(shared_from_this()));
}

Task<void> DesktopAccountViewModel::recreatePairingSession(std::shared_ptr<DesktopAccountViewModel> self)
{
    const std::int64_t notedPairingGeneration = self->pairingGeneration_;
    std::optional<DesktopPairing> session;
    try {
        session = co_await self->client_->createPairingSession(self->currentAnalyticsId_());
    } catch (...) {
        // the previous session stays shown until it expires or is replaced
    }
    if (!session || !self->status->isPairing() || self->pairingGeneration_ != notedPairingGeneration)
        co_return;
    self->setStatus(DesktopAccountStatus::pairing(*session), false);
    self->schedulePairingExpiry(*session);
}

Task<bool> DesktopAccountViewModel::sendPendingDownloadEmail()
{
    return sendPendingDownloadEmail(weak_from_this());
}

Task<bool> DesktopAccountViewModel::sendPendingDownloadEmail(Weak weak)
{
    struct Pending {
        std::string email;
        std::shared_ptr<DesktopLinkClientProviding> client;
    };
    auto kept = withOwner(weak, [](const DesktopAccountViewModel& self) -> std::optional<Pending> {
        auto stored = self.defaults_.stringValue(pendingDownloadEmailKey);
        if (!stored)
            return std::nullopt;
        return Pending{std::move(*stored), self.client_};
    });
    if (!kept)
        co_return false;
    if (!*kept)
        co_return true;  // nothing to send
    const Pending pending = std::move(**kept);

    std::exception_ptr failure;
    try {
        co_await pending.client->requestDownloadLink(pending.email);
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure || isRefusal(failure))
        withOwner(weak, [&](DesktopAccountViewModel& self) { self.forgetDownloadEmail(pending.email); });
    co_return !failure;
}

// An address submitted while this one was on its way stays pending.
void DesktopAccountViewModel::forgetDownloadEmail(const std::string& sent)
{
    if (defaults_.stringValue(pendingDownloadEmailKey) == sent)
        defaults_.removeValue(pendingDownloadEmailKey);
}

}  // namespace zelmor
