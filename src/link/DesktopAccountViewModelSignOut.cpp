// Sign-out and the download-link e-mail.
#include "link/DesktopAccountViewModel.h"

#include "api/DesktopLinkAPIError.h"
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
    if (const auto self = weak.lock())
        self->raiseGeneration();
    else
        co_return;
    co_await runBusy(weak, signOutWork(weak), false);
}

Task<void> DesktopAccountViewModel::signOutWork(Weak weak)
{
    std::shared_ptr<DesktopLinkClientProviding> client;
    if (const auto self = weak.lock())
        client = self->client_;
    else
        co_return;
    co_await client->signOutDevice();

    // The server has let go: the local state follows whatever happened meanwhile.
    const auto self = weak.lock();
    if (!self)
        co_return;
    self->raiseGeneration();
    self->pendingPreferenceRequest_.reset();
    ++self->preferenceRevision_;
    cancelTask(self->preferenceSyncTask_);
    cancelTask(self->pairingExpiryTask_);
    self->setStatus(DesktopAccountStatus::signedOut(), true);
    self->errorMessage.set(std::nullopt);
    self->analytics_.resetAnalyticsAfterUnlink();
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
    std::string email;
    std::shared_ptr<DesktopLinkClientProviding> client;
    if (const auto self = weak.lock()) {
        auto stored = self->defaults_.stringValue(pendingDownloadEmailKey);
        if (!stored)
            co_return true;
        email = std::move(*stored);
        client = self->client_;
    } else {
        co_return false;
    }

    std::exception_ptr failure;
    try {
        co_await client->requestDownloadLink(email);
    } catch (...) {
        failure = std::current_exception();
    }

    const auto self = weak.lock();
    if (self && (!failure || isRefusal(failure)))
        self->forgetDownloadEmail(email);
    co_return !failure;
}

// An address submitted while this one was on its way stays pending.
void DesktopAccountViewModel::forgetDownloadEmail(const std::string& sent)
{
    if (defaults_.stringValue(pendingDownloadEmailKey) == sent)
        defaults_.removeValue(pendingDownloadEmailKey);
}

}  // namespace zelmor
