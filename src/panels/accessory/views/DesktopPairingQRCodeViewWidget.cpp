/*
 * Shows the pairing view's content on a canvas. The constructor installs a layout that draws the
 * cached `content_` and `hasCode_`, and sends canvas actions to `perform`. It then computes the
 * content once and subscribes to the account's status, busy flag and error message, so each change
 * reruns `accountChanged`. That method copies the view's content, builds a QR image only in the
 * pairing state, records whether one came out, hands it to the canvas and refreshes. Show and hide
 * events tell the view it appeared or disappeared before the base handling runs.
 */
#include "DesktopPairingQRCodeViewWidget.h"

#include "DesktopPairingQRCodeViewLayout.h"
#include "QRCodeImage.h"

namespace zelmor {

DesktopPairingQRCodeViewWidget::DesktopPairingQRCodeViewWidget(DesktopAccountViewModel& account,
                                                               std::function<void()> onDismiss,
                                                               const QtTextMeasurer& measurer, Executor& executor,
                                                               QWidget* parent)
    : AccessoryCanvas(measurer, executor, parent), view_(account, executor, std::move(onDismiss))
{
    setLayout([this, &measurer](const std::optional<AccessoryPress>& press) {
        return layoutDesktopPairingQRCodeView(content_, hasCode_, press, measurer);
    });
    setOnAction([this](const AccessoryAction& action) { perform(action); });
    // Runs before the observations are set up, so the very first layout already has content and an
    // image or its absence.
    accountChanged();
    statusObservation_ = account.status.observe([this](const auto&) { accountChanged(); });
    busyObservation_ = account.isBusy.observe([this](const auto&) { accountChanged(); });
    messageObservation_ = account.errorMessage.observe([this](const auto&) { accountChanged(); });
}

void DesktopPairingQRCodeViewWidget::accountChanged()
{
    content_ = view_.content();
    // Made anew for every change of the account: a QR URL that makes no code shows the placeholder.
    const std::optional<QImage> code =
        content_.state == DesktopPairingQRCodeView::Content::State::pairing ? makeQRCodeImage(content_.qrText)
                                                                           : std::nullopt;
    hasCode_ = code.has_value();
    setImage(AccessoryImage::Source::qrCode, code);
    refresh();
}

void DesktopPairingQRCodeViewWidget::perform(const AccessoryAction& action)
{
    // Every action other than "newCode" dismisses.
    if (action.name == "newCode")
        view_.newCode();
    else
        view_.dismiss();
}

void DesktopPairingQRCodeViewWidget::showEvent(QShowEvent* event)
{
    view_.appear();
    AccessoryCanvas::showEvent(event);
}

void DesktopPairingQRCodeViewWidget::hideEvent(QHideEvent* event)
{
    view_.disappear();
    AccessoryCanvas::hideEvent(event);
}

}  // namespace zelmor
