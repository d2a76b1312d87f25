// Each screen's device pixels as the X server has them, on a private Xvfb split in monitors with
// xrandr (as a desktop with several monitors has them) and with its one output's mode changed.
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11ScreenPixels.h"
#include "support/ProcessEventsUntil.h"
#include "support/RandrMonitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace zelmor {
namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The requests the application has sent its X server so far (each look costs one).
unsigned requestsSent()
{
    xcb_connection_t* connection = applicationX11Connection();
    const unsigned sequence = xcb_get_input_focus(connection).sequence;
    xcb_discard_reply(connection, sequence);
    return sequence;
}

// Two RandR monitors named "left" and "right" side by side, each `width` x 1600 device pixels.
zelmor::testing::RandrMonitors sideBySide(int width)
{
    return zelmor::testing::RandrMonitors({{"left", QRect(0, 0, width, 1600)}, {"right", QRect(width, 0, width, 1600)}});
}

// Qt's environment for the application made while it lives.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) { qputenv(name, value); }
    ~Environment() { qunsetenv(name_); }

private:
    const char* name_;
};

struct SeamCase {
    const char* name;
    int width;
    const char* scales;  // QT_SCREEN_SCALE_FACTORS
    friend void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.name; }
};

class X11ScreenPixelsMonitors : public ::testing::TestWithParam<SeamCase> {
protected:
    zelmor::testing::RandrMonitors monitors = sideBySide(GetParam().width);
    Environment scales{"QT_SCREEN_SCALE_FACTORS", GetParam().scales};
    int argc = 0;
    QGuiApplication app{argc, nullptr};
};

TEST_P(X11ScreenPixelsMonitors, EachScreenIsItsMonitorsDevicePixelsAndAPointConvertsOnItsOwn)
{
    const int width = GetParam().width;
    ASSERT_TRUE(monitors.isSet());
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const X11ScreenPixels left = X11ScreenPixels::of(*QGuiApplication::screens()[0]);
    const X11ScreenPixels right = X11ScreenPixels::of(*QGuiApplication::screens()[1]);
    EXPECT_EQ(left.device(), QRect(0, 0, width, 1600));
    EXPECT_EQ(right.device(), QRect(width, 0, width, 1600));
    const auto atSeam = X11ScreenPixels::holding(QPoint(width, 0));
    ASSERT_TRUE(atSeam);
    EXPECT_EQ(atSeam->device(), right.device()) << "the right screen's first column is its own";
    EXPECT_EQ(atSeam->toLogical(QPoint(width, 0)), QPoint(width, 0));
    const auto lastLeft = X11ScreenPixels::holding(QPoint(width - 1, 0));
    ASSERT_TRUE(lastLeft);
    EXPECT_EQ(lastLeft->device(), left.device());
}

TEST_P(X11ScreenPixelsMonitors, OnceReadAScreensPixelsCostNoRoundTrip)
{
    ASSERT_TRUE(monitors.isSet());
    X11ScreenPixels::holding(QPoint(0, 0));
    const unsigned before = requestsSent();
    for (int i = 0; i < 10; ++i) {
        for (const QScreen* screen : QGuiApplication::screens())
            X11ScreenPixels::of(*screen);
        X11ScreenPixels::holding(QPoint(GetParam().width, 0));
    }
    EXPECT_EQ(requestsSent(), before + 1) << "only the count's own request";
}

// The 2560 px monitor at 1.5 is 1707 logical pixels, 2561 device pixels again; the 1280 px one at
// 1.75 is 731 logical, 1279 again.
INSTANTIATE_TEST_SUITE_P(Scales, X11ScreenPixelsMonitors,
                         ::testing::Values(SeamCase{"bothAtOne", 2560, "left=1;right=1"},
                                           SeamCase{"leftAtOneAndAHalf", 2560, "left=1.5;right=1"},
                                           SeamCase{"bothAtOneAndAHalf", 2560, "left=1.5;right=1.5"},
                                           SeamCase{"leftAtOneAndAHalfRightAtTwo", 1366, "left=1.5;right=2"},
                                           SeamCase{"leftAtOneAndThreeQuarters", 1280, "left=1.75;right=1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's one output, 1280 x 800, switched to a mode of 640 x 400 while the application runs
// at 1.5, where the logical size times the scale is 641 x 401; switched back when it goes.
class SmallerMode {
public:
    SmallerMode()
    {
        added_ = run("xrandr --newmode 640x400 10 640 650 660 670 400 410 420 430")
                 && run("xrandr --addmode screen 640x400");
    }
    ~SmallerMode()
    {
        run("xrandr --output screen --mode 1280x800");
        run("xrandr --delmode screen 640x400");
        run("xrandr --rmmode 640x400");
    }
    bool isAdded() const { return added_; }
    bool switchTo() { return run("xrandr --output screen --mode 640x400"); }

private:
    bool added_ = false;
};

TEST(X11ScreenPixelsModeTest, AMonitorThatChangesIsReadAgainAsQtHearsOfIt)
{
    SmallerMode mode;
    ASSERT_TRUE(mode.isAdded());
    Environment scale("QT_SCALE_FACTOR", "1.5");
    int argc = 0;
    QGuiApplication app(argc, nullptr);
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    QScreen& screen = *QGuiApplication::primaryScreen();
    EXPECT_EQ(X11ScreenPixels::of(screen).device(), QRect(0, 0, 1280, 800));

    ASSERT_TRUE(mode.switchTo());
    ASSERT_TRUE(zelmor::testing::processEventsUntil([&] { return screen.geometry() == QRect(0, 0, 427, 267); }));
    EXPECT_EQ(X11ScreenPixels::of(screen).device(), QRect(0, 0, 640, 400));
    const unsigned before = requestsSent();
    X11ScreenPixels::of(screen);
    EXPECT_EQ(requestsSent(), before + 1) << "read once after the change";
}

}  // namespace
}  // namespace zelmor
