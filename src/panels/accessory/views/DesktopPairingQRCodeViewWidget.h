#pragma once

#include "AccessoryCanvas.h"
#include "panels/accessory/DesktopPairingQRCodeView.h"

namespace zelmor {

// The pairing window's content: redraws when the account's status, busy flag or message change,
// makes the QR image of a live pairing afresh, starts a pairing when shown and cancels it when hidden.
class DesktopPairingQRCodeViewWidget final : public AccessoryCanvas {
public:
    DesktopPairingQRCodeViewWidget(DesktopAccountViewModel& account, std::function<void()> onDismiss,
                                   const QtTextMeasurer& measurer, Executor& executor, QWidget* parent = nullptr);

    DesktopPairingQRCodeView& view() { return view_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void accountChanged();
    void perform(const AccessoryAction& action);

    DesktopPairingQRCodeView view_;
    DesktopPairingQRCodeView::Content content_;
    bool hasCode_ = false;
    Subscription statusObservation_;
    Subscription busyObservation_;
    Subscription messageObservation_;
};

}  // namespace zelmor
