#pragma once

#include <QImage>

#include <optional>
#include <string_view>

namespace zelmor {

// The QR code of `text`'s UTF-8 bytes (8-bit mode, correction level M): dark modules on white,
// each 12 × 12 pixels, no quiet zone (the view's white inset gives it). None for an empty text
// or one too long for any code (over 2,331 bytes). Draw it without smoothing.
std::optional<QImage> makeQRCodeImage(std::string_view text);

}  // namespace zelmor
