#include "notch/WindowManagerBypass.h"

#include "async/ManualExecutor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zelmor;

namespace {

// The idle pill's window and the open panel's, on a 1280 x 800 screen.
constexpr Rect pill{470, 0, 340, 44};
constexpr Rect panel{452, 4, 375, 352};

class WindowManagerBypassTest : public ::testing::Test {
protected:
    ManualExecutor executor;
    int bypasses = 0;
    std::unique_ptr<WindowManagerBypass> bypass =
        std::make_unique<WindowManagerBypass>(executor, [this] { ++bypasses; });
};

TEST_F(WindowManagerBypassTest, AWindowManagerThatHonoursTheRequestsIsNeverBypassed)
{
    bypass->asked(pill);
    bypass->placed(pill, pill);
    bypass->asked(panel);
    bypass->placed({452, 4, 340, 44}, {452, 4, 340, 44});  // moved, not resized yet
    bypass->placed(panel, panel);
    executor.runUntilIdle();
    EXPECT_FALSE(bypass->bypassesWindowManager());
    EXPECT_EQ(bypasses, 0);
    EXPECT_EQ(bypass->displacement(), Point{});
}

// The window is remade to bypass it on a later turn, out of the event that told where it was, and
// only once, however often the window manager places it before that.
TEST_F(WindowManagerBypassTest, AWindowManagerThatPutsTheWindowElsewhereIsBypassedOnceOnALaterTurn)
{
    bypass->asked(pill);
    bypass->placed({32, 32, 340, 44}, {32, 32, 340, 44});
    EXPECT_TRUE(bypass->bypassesWindowManager());
    EXPECT_EQ(bypass->displacement(), (Point{-438, 32}));
    EXPECT_EQ(bypasses, 0) << "not inside the window's event";
    bypass->placed({32, 32, 340, 44}, {31, 31, 342, 46});
    executor.runUntilIdle();
    EXPECT_EQ(bypasses, 1);

    bypass->asked(panel);
    bypass->placed(panel, panel);
    executor.runUntilIdle();
    EXPECT_EQ(bypasses, 1);
    EXPECT_EQ(bypass->displacement(), Point{}) << "where it asked, once it bypasses it";
}

// Under a window manager that is bypassed the open panel is drawn above every window it manages: a
// window of ours opens clear of it with the frame the window manager may put around it (a title bar
// of up to 32 px above it, a border of up to 8 px elsewhere), on a 1280 x 800 screen.
TEST_F(WindowManagerBypassTest, AnotherWindowOpensClearOfTheNotchWindowThatBypassesTheWindowManager)
{
    constexpr Rect screen{0, 0, 1280, 800};
    const struct {
        const char* name;
        Rect window;
        Rect area;
        Rect placed;
    } cases[] = {
        {"clear of it already", {900, 100, 340, 273}, screen, {900, 100, 340, 273}},
        {"its title bar under the panel", {813, 324, 360, 440}, screen, {835, 324, 360, 440}},
        {"below it, where it fits", {600, 100, 340, 273}, screen, {600, 388, 340, 273}},
        {"below it, kept on the screen", {800, 100, 340, 273}, {0, 0, 1100, 800}, {752, 388, 340, 273}},
        {"right of it where too tall to go below", {500, 100, 360, 508}, screen, {835, 100, 360, 508}},
        {"left of it where the right has no room", {500, 100, 420, 508}, {0, 0, 1200, 800}, {24, 100, 420, 508}},
        {"where it asked where nothing clear holds it", {400, 100, 500, 600}, screen, {400, 100, 500, 600}},
    };
    bypass->asked(pill);
    bypass->placed({32, 32, 340, 44}, {32, 32, 340, 44});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bypass->placeClear(c.window, panel, c.area), c.placed);
    }
}

TEST_F(WindowManagerBypassTest, AnotherWindowOpensWhereItAskedWhileTheWindowManagerIsNotBypassed)
{
    bypass->asked(panel);
    bypass->placed(panel, panel);
    EXPECT_EQ(bypass->placeClear({600, 100, 340, 273}, panel, {0, 0, 1280, 800}), (Rect{600, 100, 340, 273}));
}

TEST_F(WindowManagerBypassTest, NoBypassRunsOnceItIsGone)
{
    bypass->asked(pill);
    bypass->placed({0, 0, 1280, 44}, {0, 0, 1280, 44});
    bypass.reset();
    executor.runUntilIdle();
    EXPECT_EQ(bypasses, 0);
}

}  // namespace
