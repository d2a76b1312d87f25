/*
 * Checks the menu bar popover window and the view that cross-fades its panel and onboarding
 * layers. The popover reports show and close through callbacks. The expanded view follows the
 * notch model's state and the appeared flag in the animation state. Tests step the manual executor
 * to sample opacity and slide offset, both mid-animation and at rest.
 */
#include "panels/views/MenuBarExpandedView.h"
#include "panels/views/QtPopoverWindow.h"

#include "notch/NotchModelFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;

TEST(QtPopoverWindow, ShowsInsideTheScreenAndReportsShowAndClose)
{
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int shows = 0;
    int closes = 0;
    popover.onDidShow = [&] { ++shows; };
    popover.onDidClose = [&] { ++closes; };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The anchor is 4 px from the screen's right edge; the window is kept inside, with its right
    // edge 8 px in from the available area.
    popover.show({double(area.right() - 4), double(area.top()), 0, 0});
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(popover.frameGeometry().right(), area.right() - 8);
    // contains takes screen coordinates, so a point 100 in from the top-right corner is inside the
    // shown window.
    EXPECT_TRUE(popover.contains({double(area.right() - 100), double(area.top() + 100)}));
    popover.close();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(closes, 1);
}

class MenuBarExpandedViewTest : public NotchModelTest {
protected:
    MenuBarExpandedViewTest() { makeRefreshedModel(); }

    MenuBarAnimationState animState{executor};
};

TEST_F(MenuBarExpandedViewTest, OnlyTheLayerOfTheStateIsVisibleAndClickable)
{
    auto* panel = new QWidget;
    auto* onboarding = new QWidget;
    MenuBarExpandedView view(*model, animState, executor, panel, onboarding);
    // appeared must be true for the layers to show; after the toggle, one unit of time brings the
    // panel fully in.
    animState.appeared.set(true);
    send(NotchViewModel::ToggleExpanded{});
    executor.advance(1);
    EXPECT_DOUBLE_EQ(view.panelOpacity(), 1);
    EXPECT_DOUBLE_EQ(view.onboardingOpacity(), 0);
    EXPECT_TRUE(onboarding->testAttribute(Qt::WA_TransparentForMouseEvents));

    send(NotchViewModel::ShowOnboarding{});
    // Mouse transparency switches as soon as the message arrives, while opacity fades over time:
    // partway at 0.1 and finished by 0.3.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(onboarding->testAttribute(Qt::WA_TransparentForMouseEvents));
    executor.advance(0.1);
    EXPECT_GT(view.onboardingOpacity(), 0);
    EXPECT_LT(view.onboardingOpacity(), 1);
    executor.advance(0.2);
    EXPECT_DOUBLE_EQ(view.panelOpacity(), 0);
    EXPECT_DOUBLE_EQ(view.onboardingOpacity(), 1);
}

TEST_F(MenuBarExpandedViewTest, EachOpeningSlidesDownAndFadesIn)
{
    MenuBarExpandedView view(*model, animState, executor, new QWidget, new QWidget);
    // Going from false to true counts as a new opening, which starts about 8 above its place and
    // slides down to 0.
    animState.appeared.set(false);
    animState.appeared.set(true);
    executor.runUntilIdle();
    EXPECT_NEAR(view.appearOffset(), -8, 0.5);
    executor.advance(2);
    EXPECT_DOUBLE_EQ(view.appearOffset(), 0);
    EXPECT_DOUBLE_EQ(view.panelOpacity(), 1);
}

// The popover's window is made anew, hidden and shown, as it comes to bypass the window manager.
TEST_F(MenuBarExpandedViewTest, ShownAgainAfterItAppearedItAppearsAgain)
{
    MenuBarExpandedView view(*model, animState, executor, new QWidget, new QWidget);
    view.show();
    animState.appeared.set(false);
    animState.appeared.set(true);
    executor.advance(2);
    ASSERT_DOUBLE_EQ(view.panelOpacity(), 1);

    // Hiding and showing the window without touching appeared must still end fully opaque and in
    // place.
    view.hide();
    view.show();
    executor.advance(2);
    EXPECT_DOUBLE_EQ(view.panelOpacity(), 1);
    EXPECT_DOUBLE_EQ(view.appearOffset(), 0);
}

}  // namespace
}  // namespace zelmor
