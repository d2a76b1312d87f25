#include "QRCodeImage.h"

#include <qrencode.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace zelmor {

namespace {

constexpr int modulePixels = 12;
// The most bytes a code holds at level M (version 40); checked first so the length fits an int.
constexpr std::size_t longestText = 2331;

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::optional<QImage> makeQRCodeImage(std::string_view text)
{
    if (text.empty() || text.size() > longestText)
        return std::nullopt;
    // Version 0 lets the library pick the smallest code that holds the bytes.
    const std::unique_ptr<QRcode, QRcodeDeleter> code(QRcode_encodeData(
        static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
    if (!code)
        return std::nullopt;
    const int modules = code->width;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.fill(0xff);
    for (int row = 0; row < modules; ++row) {
        for (int column = 0; column < modules; ++column) {
            // Bit 0 of each byte says whether the module is dark; the others describe its role.
            if ((code->data[row * modules + column] & 1) == 0)
                continue;
            for (int y = row * modulePixels; y < (row + 1) * modulePixels; ++y)
                std::fill_n(image.scanLine(y) + column * modulePixels, modulePixels, uchar(0));
        }
    }
    return image;
}

}  // namespace zelmor
