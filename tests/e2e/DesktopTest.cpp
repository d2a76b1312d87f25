// A returning user under real window managers and a nested Wayland compositor started by the
// test: the pill's hover ends when the pointer leaves, slowly or in one long move, a click on the
// pill opens the panel and a click on another application's window closes it, again and again;
// clicks all over the open panel reach it; under XWayland, known without the session's variables
// too, Escape closes it.
#include "AppProcess.h"
#include "PanelPoints.h"
#include "ScreenText.h"
#include "ScreenWords.h"
#include "StoredSettings.h"
#include "TestDesktop.h"
#include "Xdotool.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>

namespace zelmor::e2e {
namespace {

constexpr int cycles = 3;
// A hand moving the pointer off the pill at an easy pace moves it this far between two reports.
constexpr int handStep = 10;
// A hand flicking the pointer sideways off the pill: it speeds up over a few reports, still over
// the hover zone (170 px each side of the centre), then one long move takes it far beyond the
// window. Under XWayland nothing reports that move, nor the leave: only the speeding up tells
// where it went.
constexpr int flickStart[] = {4, 8, 16, 24, 32, 40};
constexpr int flickJump = 200;

// The pill at rest: black down to its bottom, and no further.
bool idleFormShown(const PanelPoints& points)
{
    const QRect pill = points.idlePill();
    return isDark({pill.center().x(), pill.bottom() - 2}) && !isDark({pill.center().x(), pill.bottom() + 4});
}

// The pill in its hover form: black down to the hover form's bottom.
bool hoverFormShown(const PanelPoints& points)
{
    const QRect pill = points.hoverPill();
    return isDark({pill.center().x(), pill.bottom() - 2}) && !panelShown(points);
}

// A place where Dhuhr came about half an hour ago (the sun's noon comes 4 minutes earlier per
// degree east, give or take a quarter of an hour): no reminder comes for hours, the pill rests.
double longitudeAfterDhuhr()
{
    const double hoursUtc = std::fmod(double(std::time(nullptr)) / 3600, 24);
    return std::remainder((12.5 - hoursUtc) * 15, 360.0);
}

bool clickAt(const QPoint& point)
{
    return warpPointer(point.x(), point.y()) && click();
}

// A returning user's application on the desktop under test, beside another application's window
// that fills the screen, its pill shown at rest.
class DesktopTest : public ::testing::TestWithParam<TestDesktop::Kind> {
protected:
    void SetUp() override
    {
        storeReturningUser(home, 30, longitudeAfterDhuhr(), "Meridian");
        desktop.emplace(GetParam(), home.environment());
        ASSERT_TRUE(desktop->failure().isEmpty()) << desktop->failure().toStdString();
        ASSERT_TRUE(desktop->showNativeWindow());
        beforeApp();
        app.emplace(appEnvironment());
        ASSERT_TRUE(pollUntil([&] { return idleFormShown(appPoints()); }));
    }

    virtual QProcessEnvironment appEnvironment() const { return desktop->clientEnvironment(home.environment()); }
    // What the desktop shows before the application starts, besides the native window.
    virtual void beforeApp() {}
    // Where the application's panel is.
    virtual const PanelPoints& appPoints() const { return points; }

    // In from below, as a hand moves: the pill hovers.
    void hoverFromBelow(const char* what = "the pill hovers")
    {
        const QPoint pill = points.hoverPillCentre();
        ASSERT_TRUE(warpPointer(pill.x(), pill.y() + 100));
        ASSERT_TRUE(movePointerBy(0, -100));
        EXPECT_TRUE(pollUntil([&] { return hoverFormShown(points); }, 10'000)) << what;
    }

    // Out again downward at an easy pace: the hover ends.
    void leaveDownward()
    {
        for (int step = 0; step < 100 / handStep; ++step)
            ASSERT_TRUE(movePointerBy(0, handStep));
        EXPECT_TRUE(pollUntil([&] { return idleFormShown(points); }, 10'000)) << "the hover ends";
    }

    // Quits the application as SIGTERM asks, in order.
    void quitApp()
    {
        app->terminate();
        ASSERT_TRUE(app->waitForExit());
        EXPECT_EQ(app->exitCode(), 0) << app->standardError().toStdString();
    }

    AppHome home;
    std::optional<TestDesktop> desktop;
    std::optional<AppProcess> app;
    PanelPoints points{TestDesktop::appScreen(GetParam()).area, TestDesktop::appScreen(GetParam()).scale};
};

TEST_P(DesktopTest, ThePillsHoverEndsAndAClickOnAnotherWindowClosesThePanelCycleAfterCycle)
{
    // On the native window, well below the panel.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint elsewhere(screen.center().x() - 300, screen.bottom() - 100);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        hoverFromBelow();
        leaveDownward();

        hoverFromBelow("the pill hovers again");
        for (const int step : flickStart)
            ASSERT_TRUE(movePointerBy(step, 0));
        ASSERT_TRUE(movePointerBy(flickJump, 0));
        EXPECT_TRUE(pollUntil([&] { return idleFormShown(points); }, 10'000)) << "the hover ends after a flick";

        ASSERT_TRUE(openPanel(points));
        ASSERT_TRUE(warpPointer(elsewhere.x(), elsewhere.y()));
        ASSERT_TRUE(movePointerBy(1, 0));
        ASSERT_TRUE(click());
        EXPECT_TRUE(pollUntil([&] { return idleFormShown(points); }, 10'000)) << "the panel closes";
    }

    quitApp();
}

// The window grows from the pill to the panel after the window manager has framed it: its frame
// must take the clicks below the pill's first height too.
TEST_P(DesktopTest, ClicksInsideTheOpenPanelOpenItsMenuAndTurnItsPage)
{
    ASSERT_TRUE(openPanel(points));

    // The settings menu opens below and right of the "…" button.
    const QRect ellipsis = points.ellipsisButton();
    const QRect menus(ellipsis.bottomLeft(), QGuiApplication::primaryScreen()->geometry().bottomRight());
    ASSERT_TRUE(clickAt(ellipsis.center()));
    EXPECT_TRUE(pollUntil([&] { return findWord(grabScreen(menus), "Location").has_value(); }, 10'000))
        << "the settings menu opens";
    ASSERT_TRUE(pressKey("Escape"));
    ASSERT_TRUE(pollUntil([&] { return !findWord(grabScreen(menus), "Location").has_value(); }, 10'000));

    ASSERT_TRUE(clickAt(points.allPrayersTab()));
    std::string row;
    EXPECT_TRUE(pollUntil([&] { return (row = readLine(grabScreen(points.firstDetailRow()))).starts_with("Fajr "); },
                          10'000))
        << "the page turns; read \"" << row << "\"";
    EXPECT_TRUE(panelShown(points));

    quitApp();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(TestDesktop::Kind::xfwm4, TestDesktop::Kind::mutterX11,
                                           TestDesktop::Kind::mutterWayland),
                         [](const auto& info) { return TestDesktop::name(info.param); });

// The application on the right one of two monitors, at a scale of 2: X11 tells where its window is
// in device pixels, which Qt scales about the monitor's own origin (+1280+0 stays 1280).
class ScaledSecondMonitorTest : public DesktopTest {};

TEST_P(ScaledSecondMonitorTest, ThePillHoversAndAClickInsideTheOpenPanelOpensItsMenu)
{
    hoverFromBelow();

    ASSERT_TRUE(openPanel(points));
    const QRect screen = TestDesktop::appScreen(GetParam()).area;
    const QRect ellipsis = points.ellipsisButton();
    const QRect menus(QPoint(screen.left(), ellipsis.bottom()), screen.bottomRight());
    ASSERT_TRUE(clickAt(ellipsis.center()));
    EXPECT_TRUE(pollUntil([&] { return findWord(grabScreen(menus), "Location").has_value(); }, 10'000))
        << "the settings menu opens";

    quitApp();
}

// The same below a top bar on the application's monitor alone: the desktop publishes a work area
// for each monitor (mutter, GNOME Shell), where Qt takes each monitor whole.
class SecondMonitorTopBarTest : public ScaledSecondMonitorTest {
protected:
    static constexpr int barHeight = 64;  // 32 at the application's scale, as GNOME Shell's

    void beforeApp() override { ASSERT_TRUE(desktop->showTopBar(barHeight)); }
    const PanelPoints& appPoints() const override { return belowBar; }

    PanelPoints belowBar{TestDesktop::appScreen(GetParam()).area, TestDesktop::appScreen(GetParam()).scale, barHeight};
};

TEST_P(SecondMonitorTopBarTest, ThePillHangsBelowTheBarAndAClickOnItOpensThePanel)
{
    ASSERT_TRUE(openPanel(belowBar));
    quitApp();
}

// Its display is as wide as two monitors (a test program of its own in CTest).
INSTANTIATE_TEST_SUITE_P(Desktops, SecondMonitorTopBarTest,
                         ::testing::Values(TestDesktop::Kind::mutterWaylandTwoMonitors),
                         [](const auto& info) { return TestDesktop::name(info.param); });
INSTANTIATE_TEST_SUITE_P(Desktops, ScaledSecondMonitorTest,
                         ::testing::Values(TestDesktop::Kind::mutterWaylandTwoMonitors),
                         [](const auto& info) { return TestDesktop::name(info.param); });

// A login whose environment lacks WAYLAND_DISPLAY and XDG_SESSION_TYPE: the application knows its
// XWayland from the X server itself, and the open panel holds the keyboard there.
class UnannouncedXWaylandTest : public DesktopTest {
protected:
    QProcessEnvironment appEnvironment() const override
    {
        QProcessEnvironment environment = DesktopTest::appEnvironment();
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("XDG_SESSION_TYPE");
        return environment;
    }
};

TEST_P(UnannouncedXWaylandTest, ThePillsHoverEndsAfterALeaveAndEscapeClosesTheOpenPanel)
{
    hoverFromBelow();
    leaveDownward();

    ASSERT_TRUE(openPanel(points));
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(pollUntil([&] { return !panelShown(points); }, 10'000)) << "Escape closes the panel";

    quitApp();
}

INSTANTIATE_TEST_SUITE_P(Desktops, UnannouncedXWaylandTest, ::testing::Values(TestDesktop::Kind::mutterWayland),
                         [](const auto& info) { return TestDesktop::name(info.param); });

}  // namespace
}  // namespace zelmor::e2e
