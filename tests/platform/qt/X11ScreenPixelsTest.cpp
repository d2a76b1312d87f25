/*
 * Checks X11ScreenPixels, which maps rectangles and points between a screen's device pixels and
 * Qt's logical pixels. The conversion cases require that a screen's origin is the same in both
 * spaces and that only the offset from it and the size are scaled, in both directions and as a
 * round trip. holding picks the screen whose device rectangle contains a point, either from a
 * given list or from the application's screens. The seam cases build those screens on Qt's
 * offscreen platform from a temporary config file and QT_SCREEN_SCALE_FACTORS.
 */
#include "platform/qt/X11ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// One screen with a device rectangle and the logical rectangle it must map to and from; name
// labels the generated test and is all PrintTo prints.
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
    // In rightAtTwo the origin 1280 stays, the offset 1580 - 1280 = 300 halves to 150 and gives x
    // 1430, and 680x88 halves to 340x44.
    EXPECT_EQ(c.screen.toLogical(c.device), c.logical);
    EXPECT_EQ(c.screen.toDevice(c.logical), c.device);
    // Logical to device and back must return the same rectangle; at 1.5 in rightAtOneAndAHalf the
    // offset 426 and width 334 become 639 and 501, which read back as 426 and 334.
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
    // The list overload of holding gets two screens that touch at device x 1280, the right one at
    // scale 2.
    const std::vector<X11ScreenPixels> screens{{{0, 0, 1280, 800}, 1}, {{1280, 0, 1280, 800}, 2}};
    struct Case {
        QPoint device;
        std::optional<QPoint> logical;
    };
    // Device (1920, 27) lies on the right screen at 2, so (1920 - 1280) / 2 = 320 gives x 1600,
    // and 27 / 2 = 13.5 is expected as 14. x 2560 is one past the right screen and y 800 is one
    // below the left, so no screen holds either point.
    for (const Case& c : {Case{{0, 0}, QPoint(0, 0)}, Case{{1279, 799}, QPoint(1279, 799)},
                          Case{{1280, 0}, QPoint(1280, 0)}, Case{{1920, 27}, QPoint(1600, 14)},
                          Case{{2559, 799}, QPoint(1920, 400)}, Case{{2560, 0}, std::nullopt},
                          Case{{100, 800}, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.device.x() << "," << c.device.y());
        const auto screen = X11ScreenPixels::holding(c.device, screens);
        // A point that no screen holds must give no screen, so the conversion is only checked when
        // a screen is found.
        ASSERT_EQ(screen.has_value(), c.logical.has_value());
        if (screen)
            EXPECT_EQ(screen->toLogical(c.device), *c.logical);
    }
}

// Two screens side by side, each `width` device pixels wide, at the scales the user chose for them;
// the application's screens as the platform makes them (offscreen). Off X11 a screen's device
// pixels are its logical geometry times its scale, exact at whole scales (X11ScreenPixelsXvfbTest
// has the monitors' own at fractional ones).
struct SeamCase {
    const char* name;
    int width;
    const char* scales;  // QT_SCREEN_SCALE_FACTORS
    friend void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }
};

class X11ScreenPixelsSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(X11ScreenPixelsSeam, EachScreenKeepsItsExactDevicePixelsAndAPointConvertsOnItsOwn)
{
    const SeamCase& c = GetParam();
    // The offscreen platform reads its screens from this JSON file, so the file is written and
    // closed before the application is made.
    QTemporaryFile config;
    ASSERT_TRUE(config.open());
    config.write(QStringLiteral(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": %1, "height": 1600, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "right", "x": %1, "y": 0, "width": %1, "height": 1600, "logicalDpi": 96, "logicalBaseDpi": 96}]})")
                     .arg(c.width)
                     .toUtf8());
    config.close();
    // Set before QGuiApplication is constructed, because the scale factors apply to the screens it
    // creates.
    qputenv("QT_SCREEN_SCALE_FACTORS", c.scales);
    char name[] = "test";
    char platform[] = "-platform";
    const QByteArray offscreen = "offscreen:configfile=" + config.fileName().toUtf8();
    // argv ends with a null pointer after the three arguments that argc counts; offscreen keeps
    // the platform argument's bytes alive while the application runs.
    char* argv[] = {name, platform, const_cast<char*>(offscreen.constData()), nullptr};
    int argc = 3;
    {
        // The application lives only in this block, so it is destroyed before the variable is
        // cleared.
        QGuiApplication app(argc, argv);
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        const X11ScreenPixels left = X11ScreenPixels::of(*QGuiApplication::screens()[0]);
        const X11ScreenPixels right = X11ScreenPixels::of(*QGuiApplication::screens()[1]);
        // Whatever the scales, each screen's device rectangle is the width and height given in the
        // config.
        EXPECT_EQ(left.device(), QRect(0, 0, c.width, 1600));
        EXPECT_EQ(right.device(), QRect(c.width, 0, c.width, 1600));
        // Column x == width lies on the right screen, not the left, because the left's device
        // rectangle ends at width - 1.
        const auto atSeam = X11ScreenPixels::holding(QPoint(c.width, 0));
        ASSERT_TRUE(atSeam);
        EXPECT_EQ(atSeam->device(), right.device()) << "the right screen's first column is its own";
        // The right screen's device origin is also its logical origin, so its first column
        // converts to itself.
        EXPECT_EQ(atSeam->toLogical(QPoint(c.width, 0)), QPoint(c.width, 0));
        const auto lastLeft = X11ScreenPixels::holding(QPoint(c.width - 1, 0));
        ASSERT_TRUE(lastLeft);
        EXPECT_EQ(lastLeft->device(), left.device());
    }
    // Cleared so that later tests don't inherit this case's scales.
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
}

INSTANTIATE_TEST_SUITE_P(Scales, X11ScreenPixelsSeam,
                         ::testing::Values(SeamCase{"bothAtOne", 2560, "left=1;right=1"},
                                           SeamCase{"leftAtTwo", 2560, "left=2;right=1"},
                                           SeamCase{"leftAtOneRightAtTwo", 1366, "left=1;right=2"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor
