#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"
#include "panels/accessory/DesktopPairingQRCodeView.h"

#include <optional>

namespace zelmor {

// The QR block's frame in the pairing window's layout: 190 × 190, the code inset by 14 on white.
inline constexpr double qrBlockSize = 190;
inline constexpr double qrInset = 14;

// The pairing window, 360 wide and as high as its content. Pairing: the header, the QR block
// (the code when `hasCode`, else the placeholder), the expiry, the message, "new code" and "done".
// Linked: the confirmation and "done". Otherwise: the header, the progress line and "cancel".
AccessoryDrawing layoutDesktopPairingQRCodeView(const DesktopPairingQRCodeView::Content& content, bool hasCode,
                                                const std::optional<AccessoryPress>& press,
                                                const TextMeasurer& measurer);

}  // namespace zelmor
