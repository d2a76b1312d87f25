#pragma once

#include <QImage>

#include <ZXing/ReadBarcode.h>

#include <optional>
#include <string>

namespace zelmor::accessorytest {

// The bytes of the one QR code in `image`, read by libzxing; none when it finds none.
inline std::optional<std::string> decodeQRCode(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    if (!result.isValid())
        return std::nullopt;
    return std::string(result.bytes().begin(), result.bytes().end());
}

// `image` on a white margin of `margin` pixels, the quiet zone a reader needs around a code.
inline QImage withQuietZone(const QImage& image, int margin)
{
    QImage framed(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_Grayscale8);
    framed.fill(0xff);
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), framed.scanLine(y + margin) + margin);
    return framed;
}

}  // namespace zelmor::accessorytest
