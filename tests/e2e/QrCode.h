#pragma once

#include <QImage>

#include <optional>
#include <string>

namespace zelmor::e2e {

// The bytes of the one QR code in `image` (dark modules on a light ground), read by libzxing;
// none when it finds none.
std::optional<std::string> decodeQrCode(const QImage& image);

}  // namespace zelmor::e2e
