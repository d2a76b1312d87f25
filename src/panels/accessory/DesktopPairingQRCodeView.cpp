/*
 * Turns the account model's status into the pairing window's content, and starts or cancels
 * pairing as the window comes and goes. content() reads the status, busy flag and message on each
 * call, so it shows whatever the model last published. appear() spawns one start task in the
 * view's scope and replaces any earlier one. disappear() cancels that task and, only after an
 * appear(), cancels the open pairing. newCode() spawns a start that the view does not keep. The
 * static start() holds the account weakly and calls startPairing() only if the account still
 * exists.
 */
#include "DesktopPairingQRCodeView.h"

#include "async/WithOwner.h"

#include <optional>
#include <utility>

namespace zelmor {

DesktopPairingQRCodeView::DesktopPairingQRCodeView(DesktopAccountViewModel& account, Executor& executor,
                                                   std::function<void()> onDismiss)
    : account_(account), executor_(executor), onDismiss_(std::move(onDismiss)), startTasks_(executor)
{
}

DesktopPairingQRCodeView::Content DesktopPairingQRCodeView::content(const TimeZone& zone,
                                                                   const std::string& locale) const
{
    const DesktopAccountStatus& status = account_.status.get();
    const std::optional<std::string>& message = account_.errorMessage.get();
    Content content;
    // A live session wins over a linked account, so the state is tried as pairing, then linked,
    // then waiting. The message shows as errorLine only while pairing; in waiting it replaces the
    // subtitle.
    if (const DesktopPairing* pairing = status.pairingSession()) {
        content.state = Content::State::pairing;
        content.title = "Link Zelmor App";
        content.subtitle = "Open Zelmor on your phone and scan this code.";
        content.qrText = pairing->qrUrl;
        content.expiryText = expiryText(pairing->expiresAt, zone, locale);
        content.errorLine = message;
    } else if (const DesktopLinkedAccount* linked = status.linkedAccount()) {
        content.state = Content::State::linked;
        content.title = "You're connected";
        content.subtitle = linked->displayName() + " is now linked to this computer.";
    } else {
        content.title = "Link Zelmor App";
        content.subtitle = message.value_or("Scan a QR code with Zelmor on your phone to connect this computer.");
        content.progressText = account_.isBusy.get() ? "Generating QR code..." : "Preparing link...";
    }
    return content;
}

std::string DesktopPairingQRCodeView::expiryText(double expiresAt, const TimeZone& zone, const std::string& locale)
{
    return "Valid until " + DateFormatter(DateStyle::mediumStyle, DateStyle::shortStyle, zone, locale).string(expiresAt)
           + ".";
}

void DesktopPairingQRCodeView::appear()
{
    isShown_ = true;
    // Cancelling first means that two appear() calls without a disappear() between them leave one
    // start task, not two.
    startTask_.cancel();
    startTask_ = startTasks_.spawn(start(account_.weak_from_this(), true));
}

Task<void> DesktopPairingQRCodeView::start(std::weak_ptr<DesktopAccountViewModel> weakAccount, bool keepLiveCode)
{
    auto pairing = withOwner(weakAccount, [&](DesktopAccountViewModel& account) -> std::optional<Task<void>> {
        // A live code (the window reopened during a pairing) or a linked account needs no new pairing.
        const DesktopAccountStatus& status = account.status.get();
        if (keepLiveCode && (status.isPairing() || status.isLinked()))
            return std::nullopt;
        return account.startPairing();
    }).value_or(std::nullopt);
    if (pairing)
        co_await std::move(*pairing);
}

void DesktopPairingQRCodeView::disappear()
{
    startTask_.cancel();
    // std::exchange clears the flag and returns its old value. A disappear() with no earlier
    // appear(), or a second one, therefore leaves the account's pairing alone.
    if (!std::exchange(isShown_, false))
        return;
    account_.cancelPairing();
}

void DesktopPairingQRCodeView::newCode()
{
    // The task goes to the executor and is not stored in startTask_, so neither disappear() nor a
    // later appear() cancels it.
    spawn(executor_, start(account_.weak_from_this(), false));
}

void DesktopPairingQRCodeView::dismiss() const
{
    if (onDismiss_)
        onDismiss_();
}

}  // namespace zelmor
