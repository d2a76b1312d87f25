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

TEST_F(WindowManagerBypassTest, NoBypassRunsOnceItIsGone)
{
    bypass->asked(pill);
    bypass->placed({0, 0, 1280, 44}, {0, 0, 1280, 44});
    bypass.reset();
    executor.runUntilIdle();
    EXPECT_EQ(bypasses, 0);
}

}  // namespace
