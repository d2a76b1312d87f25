/*
 * Checks makeQRCodeImage by decoding its image with libzxing after framing it in white, and by
 * sampling pixels for square size, whole 12-pixel modules and pure black and white. Inputs run
 * from one byte up to the longest text accepted. Empty or longer text must give no image.
 */
#include "panels/accessory/views/QRCodeImage.h"

#include "QRDecoding.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmor {
namespace {

using accessorytest::decodeQRCode;
using accessorytest::withQuietZone;

// Appends cycling lowercase letters after a fixed prefix until the text reaches length, then
// truncates. A length shorter than the prefix cuts into the prefix itself.
std::string urlOfLength(std::size_t length)
{
    std::string url = "https://link.zelmor-prayer.invalid/pair?token=";
    while (url.size() < length)
        url += static_cast<char>('a' + url.size() % 26);
    url.resize(length);
    return url;
}

struct RoundTrip {
    const char* name;
    std::string text;
};

class QRCodeRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(QRCodeRoundTrip, DecodesBackToTheSameBytes)
{
    const std::optional<QImage> image = makeQRCodeImage(GetParam().text);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), image->height());
    // Each module is 12 pixels, so the side is a whole number of modules.
    EXPECT_EQ(image->width() % 12, 0);
    // Modules are whole 12 × 12 squares: the first one (a finder corner) is dark throughout.
    EXPECT_EQ(qGray(image->pixel(0, 0)), 0);
    EXPECT_EQ(qGray(image->pixel(11, 11)), 0);
    // The image carries no quiet zone of its own; 48 pixels, four modules, is added before
    // decoding.
    EXPECT_EQ(decodeQRCode(withQuietZone(*image, 48)), GetParam().text);
}

// 2331 digits is the longest text that still makes an image; 2332 digits fails below, which pins
// the limit from both sides.
INSTANTIATE_TEST_SUITE_P(
    Texts, QRCodeRoundTrip,
    testing::Values(RoundTrip{"OneByte", "x"}, RoundTrip{"Url80", urlOfLength(80)},
                    RoundTrip{"Url1000", urlOfLength(1000)},
                    RoundTrip{"NonAscii", "https://zelmor-prayer.invalid/pair?name=\u00c9milie\u2014\u0627\u0644\u0641\u062c\u0631"},
                    RoundTrip{"LongestAtLevelM", std::string(2331, '7')}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST(QRCodeImage, NoImageForEmptyOrOverlongText)
{
    EXPECT_FALSE(makeQRCodeImage(""));
    // One digit past the longest accepted text.
    EXPECT_FALSE(makeQRCodeImage(std::string(2332, '7')));
    EXPECT_FALSE(makeQRCodeImage(urlOfLength(3000)));
}

TEST(QRCodeImage, DarkModulesOnWhite)
{
    const std::optional<QImage> image = makeQRCodeImage("x");
    ASSERT_TRUE(image);
    // Version 1 holds one byte: 21 modules of 12 pixels, only black and white.
    EXPECT_EQ(image->width(), 21 * 12);
    for (int y = 0; y < image->height(); y += 5) {
        for (int x = 0; x < image->width(); x += 5) {
            const int gray = qGray(image->pixel(x, y));
            ASSERT_TRUE(gray == 0 || gray == 255) << x << ", " << y;
        }
    }
    // Right of the top-left finder pattern lies its white separator.
    EXPECT_EQ(qGray(image->pixel(7 * 12 + 6, 6)), 255);
}

}  // namespace
}  // namespace zelmor
