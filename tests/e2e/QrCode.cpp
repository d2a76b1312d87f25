/*
 * Decodes a QR code from a Qt image with ZXing, limited to the QR format.
 */
#include "QrCode.h"

#include <ZXing/ReadBarcode.h>

namespace zelmor::e2e {

std::optional<std::string> decodeQrCode(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // Passes bytesPerLine as the row stride, since Qt pads each scanline to 32 bits.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    const ZXing::Result result =
        ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!result.isValid())
        return std::nullopt;
    return std::string(result.bytes().begin(), result.bytes().end());
}

}  // namespace zelmor::e2e
