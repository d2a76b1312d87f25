#include "platform/qt/X11ScreenPixels.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelmor {
namespace {

struct ConversionCase {
    const char* name;
    X11ScreenPixels screen;
    QRect device;
    QRect logical;
    friend void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }
};

class X11ScreenPixelsConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(X11ScreenPixelsConversion, KeepsTheScreensOriginAndScalesAboutIt)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.screen.toLogical(c.device), c.logical);
    EXPECT_EQ(c.screen.toDevice(c.logical), c.device);
    EXPECT_EQ(c.screen.toLogical(c.screen.toDevice(c.logical)), c.logical) << "a placed rectangle reads back as asked";
}

// Each screen 1280x800 device pixels (the one at 1.5: 1920x1200); the rectangles a notch window's at
// the top centre and one lower down.
INSTANTIATE_TEST_SUITE_P(
    Screens, X11ScreenPixelsConversion,
    ::testing::Values(
        ConversionCase{"leftAtOne", {{0, 0, 1280, 800}, 1}, {470, 0, 340, 44}, {470, 0, 340, 44}},
        ConversionCase{"rightAtTwo", {{1280, 0, 1280, 800}, 2}, {1580, 0, 680, 88}, {1430, 0, 340, 44}},
        ConversionCase{"rightAtTwoLower", {{1280, 0, 1280, 800}, 2}, {2000, 300, 100, 60}, {1640, 150, 50, 30}},
        ConversionCase{"leftAtTwo", {{0, 0, 1280, 800}, 2}, {300, 8, 680, 88}, {150, 4, 340, 44}},
        ConversionCase{"rightAtOneAndAHalf", {{1280, 0, 1920, 1200}, 1.5}, {1919, 6, 501, 66}, {1706, 4, 334, 44}},
        ConversionCase{"belowAtTwo", {{0, 800, 1280, 800}, 2}, {300, 808, 680, 88}, {150, 804, 340, 44}},
        ConversionCase{"belowRightAtTwo", {{1280, 800, 1280, 800}, 2}, {1580, 800, 680, 88}, {1430, 800, 340, 44}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X11ScreenPixels, APointConvertsOnTheScreenThatHoldsIt)
{
    const std::vector<X11ScreenPixels> screens{{{0, 0, 1280, 800}, 1}, {{1280, 0, 1280, 800}, 2}};
    struct Case {
        QPoint device;
        std::optional<QPoint> logical;
    };
    for (const Case& c : {Case{{0, 0}, QPoint(0, 0)}, Case{{1279, 799}, QPoint(1279, 799)},
                          Case{{1280, 0}, QPoint(1280, 0)}, Case{{1920, 27}, QPoint(1600, 14)},
                          Case{{2559, 799}, QPoint(1920, 400)}, Case{{2560, 0}, std::nullopt},
                          Case{{100, 800}, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.device.x() << "," << c.device.y());
        const auto screen = X11ScreenPixels::holding(c.device, screens);
        ASSERT_EQ(screen.has_value(), c.logical.has_value());
        if (screen)
            EXPECT_EQ(screen->toLogical(c.device), *c.logical);
    }
}

}  // namespace
}  // namespace zelmor
