/*
 * Drives the menu-bar controller through a fake status item, popover, pointer monitor and menu
 * tracker, on top of the shared notch model fixture. It checks how clicks, outside presses, focus
 * loss, Escape, swipes and onboarding open and close the popover and change the model's state. The
 * fixture builds the model and the controller for each test, and each helper that raises an event
 * runs the shared executor until idle before the test reads any state. Further cases check the
 * tray countdown label's cut, how often the status view sets its icon, and the arithmetic that
 * keeps the popover and other windows inside the usable area and apart from each other.
 */
#include "panels/MenuBarPrayerController.h"
#include "panels/MenuBarStatusView.h"
#include "panels/TrayCountdownLabel.h"

#include "notch/NotchModelFixture.h"
#include "notch/NotchWindowFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using notchtest::NotchModelTest;
using paneltest::FakeMenuTracker;
using paneltest::FakePointerMonitor;
using paneltest::Listeners;

// Records every call the controller makes on the status item, so tests can read back icons,
// tooltips and visibility. anchor reports place, which tests set to a frame, a bare point or
// nothing.
class FakeStatusItem final : public StatusItem {
public:
    void setIcon(const StatusItemIcon& icon) override { icons.push_back(icon); }
    // Title and text are joined with ": " so that each call yields one comparable string.
    void setToolTip(const std::string& title, const std::string& text) override { toolTips.push_back(title + ": " + text); }
    void setVisible(bool isVisible) override { visible = isVisible; }
    std::optional<Rect> anchor() const override { return place; }
    // Subscriptions go into clicks, whose size the teardown test expects to be zero once the
    // controller has let go.
    Subscription observeActivation(std::function<void()> activated) override { return clicks.add(std::move(activated)); }

    std::vector<StatusItemIcon> icons;
    std::vector<std::string> toolTips;
    bool visible = false;
    std::optional<Rect> place = Rect{900, 0, 24, 24};
    Listeners<> clicks;
};

// A popover that shows and hides at once, telling its owner as a window system would.
class FakePopover final : public PopoverWindow {
public:
    // onDidShow is called inside show, so the controller's show handling has run before show
    // returns.
    void show(const Rect& anchor) override
    {
        shownAt = anchor;
        shown = true;
        if (onDidShow)
            onDidShow();
    }
    void close() override
    {
        // Closing a popover that is already closed does nothing and sends no onDidClose, so the
        // owner hears at most one close per show.
        if (!shown)
            return;
        shown = false;
        if (onDidClose)
            onDidClose();
    }
    bool isShown() const override { return shown; }
    void activate() override { ++activations; }
    void setAsksForTyping(bool asks) override { asksForTyping = asks; }
    // A hidden popover contains no point, so presses where it last stood count as outside.
    bool contains(Point point) const override { return shown && zelmor::contains(frame, point); }
    Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override
    {
        return scrolls.add(std::move(scrolled));
    }

    bool shown = false;
    int activations = 0;
    bool asksForTyping = false;
    std::optional<Rect> shownAt;
    // The frame used for hit testing, independent of the anchor: x 700 to 1075, y 30 to 351. Tests
    // press at (800, 100) to land inside and at (10, 500) to land outside.
    Rect frame{700, 30, 375, 321};
    Listeners<const ScrollEvent&> scrolls;
};

// Keeps the names of the events that reach the model, by the state changes they cause.
class MenuBarTest : public NotchModelTest {
protected:
    // The model must exist before the controller binds to it. Draining the executor lets the
    // controller's setup work, such as showing the item, finish before any test starts.
    MenuBarTest()
    {
        makeRefreshedModel();
        controller = std::make_unique<MenuBarPrayerController>(
            MenuBarPrayerController::Services{*model, item, popover, pointer, menus, host, executor});
        executor.runUntilIdle();
    }

    void click()
    {
        // Calls every activation listener, as a tray would on a click, then runs whatever that
        // queued.
        item.clicks.call();
        executor.runUntilIdle();
    }

    void pressAt(Point point)
    {
        // The pointer is moved before the press, so listeners read the press position from
        // pointer.at.
        pointer.at = point;
        pointer.press();
        executor.runUntilIdle();
    }

    FakeStatusItem item;
    FakePopover popover;
    // The fakes share the fixture's executor, so their callbacks run on the same queue as the
    // controller's.
    FakePointerMonitor pointer{executor};
    FakeMenuTracker menus{executor};
    std::unique_ptr<MenuBarPrayerController> controller;
};

TEST_F(MenuBarTest, ClickWhileIdleExpandsShowsAndRefreshesThenASecondClickCollapses)
{
    EXPECT_TRUE(item.visible);
    // Takes the fix count first, so the test can see that opening the popover asked for a fresh
    // location fix.
    const auto refreshes = location.fixRequests;
    click();
    EXPECT_TRUE(popover.shown);
    // The popover is anchored at the frame the status item reports.
    EXPECT_EQ(popover.shownAt, item.place);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_GT(location.fixRequests, refreshes);
    EXPECT_TRUE(controller->animationState().appeared.get());

    click();
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::idle);
}

TEST_F(MenuBarTest, OutsideClicksCloseUnlessAMenuIsOpenOrOnboardingShows)
{
    click();
    // While a menu is open, an outside press is swallowed. A press inside the popover frame is
    // ignored too. Only an outside press with no menu open closes the popover and collapses the
    // model.
    menus.openMenu();
    pressAt({10, 500});
    EXPECT_TRUE(popover.shown);
    menus.closeMenu();
    pressAt({800, 100});  // on the popover
    EXPECT_TRUE(popover.shown);
    pressAt({10, 500});
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::idle);

    send(NotchViewModel::ShowOnboarding{});
    // Onboarding opens the popover only once its delay has passed, so the clock is advanced by
    // that delay.
    executor.advance(MenuBarPrayerController::onboardingOpenDelay);
    ASSERT_TRUE(popover.shown);
    // During onboarding an outside press leaves the popover open.
    pressAt({10, 500});
    EXPECT_TRUE(popover.shown);
}

// Where another application's presses are not seen, its taking the keyboard is the outside click.
TEST_F(MenuBarTest, FocusLostToAnotherApplicationClosesUnlessAMenuIsOpenOrOnboardingShows)
{
    click();
    menus.openMenu();
    // Calls the handler the controller installed on the popover. Focus loss follows the same rules
    // as an outside press.
    popover.onFocusLost();
    executor.runUntilIdle();
    EXPECT_TRUE(popover.shown);
    menus.closeMenu();
    popover.onFocusLost();
    executor.runUntilIdle();
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::idle);
    // The tray click that took the keyboard arrives after it: the popover stays closed.
    click();
    EXPECT_FALSE(popover.shown);

    send(NotchViewModel::ShowOnboarding{});
    executor.advance(MenuBarPrayerController::onboardingOpenDelay);
    ASSERT_TRUE(popover.shown);
    popover.onFocusLost();
    executor.runUntilIdle();
    EXPECT_TRUE(popover.shown);
}

// Escape reaches the popover only while it holds the keyboard.
TEST_F(MenuBarTest, EscapeClosesUnlessAMenuIsOpenOrOnboardingShows)
{
    click();
    menus.openMenu();
    // Escape while a menu is open leaves the popover as it is.
    popover.onEscape();
    executor.runUntilIdle();
    EXPECT_TRUE(popover.shown) << "the menu closes first";
    menus.closeMenu();
    popover.onEscape();
    executor.runUntilIdle();
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::idle);
    click();
    EXPECT_TRUE(popover.shown) << "a click on the item right after opens it again";

    // This click closes the popover that was just reopened, so onboarding starts from a collapsed
    // model.
    click();
    send(NotchViewModel::ShowOnboarding{});
    executor.advance(MenuBarPrayerController::onboardingOpenDelay);
    ASSERT_TRUE(popover.shown);
    popover.onEscape();
    executor.runUntilIdle();
    EXPECT_TRUE(popover.shown);
    // Escape during onboarding neither closes the popover nor leaves the onboarding state.
    EXPECT_EQ(model->state.get(), NotchState::onboarding);
}

TEST_F(MenuBarTest, XEmbedIconClickIsNotAnOutsideClick)
{
    click();
    pressAt({910, 10});  // on the icon, whose frame the host tells
    // The point (910, 10) lies inside the item's frame, 900 to 924 by 0 to 24, so the press counts
    // as on the icon and not as outside. The activation that follows is what closes the popover.
    EXPECT_TRUE(popover.shown);
    click();
    EXPECT_FALSE(popover.shown);
}

TEST_F(MenuBarTest, DoubledTrayClickClosesOnce)
{
    item.place = Rect{910, 10, 0, 0};  // a StatusNotifierItem: only the pointer at activation
    // A zero-size anchor gives no icon frame, so the press at that point cannot be told apart from
    // an outside press.
    click();
    // The tray host's click arrives first as a press outside, then as the activation.
    pressAt({910, 10});
    // The outside press has already closed the popover. The activation 0.1 s later falls inside
    // doubledClickWindow and is dropped instead of reopening it. Once the window has passed, a
    // click opens the popover again.
    EXPECT_FALSE(popover.shown);
    executor.advance(0.1);
    click();
    EXPECT_FALSE(popover.shown);
    executor.advance(MenuBarPrayerController::doubledClickWindow);
    click();
    EXPECT_TRUE(popover.shown);
}

TEST_F(MenuBarTest, OnboardingOpensThePopoverAfterThePauseUnlessItEndedFirst)
{
    send(NotchViewModel::ShowOnboarding{});
    EXPECT_FALSE(popover.shown);
    executor.advance(MenuBarPrayerController::onboardingOpenDelay);
    EXPECT_TRUE(popover.shown);
    // Opening for onboarding activates the host and the popover once each and lets the popover
    // take typing, without toggling the model's expansion.
    EXPECT_EQ(host.activations, 1);
    EXPECT_EQ(popover.activations, 1);
    EXPECT_TRUE(popover.asksForTyping) << "onboarding's field";
    EXPECT_EQ(model->state.get(), NotchState::onboarding);  // no toggleExpanded

    click();  // closing during onboarding collapses
    EXPECT_NE(model->state.get(), NotchState::onboarding);
    // Typing is given up only after the executor runs, not inside the click itself.
    executor.runUntilIdle();
    EXPECT_FALSE(popover.asksForTyping);

    send(NotchViewModel::ShowOnboarding{});
    // A collapse that arrives before the delay ends cancels the pending open, so advancing past
    // the delay shows nothing.
    model->send(NotchViewModel::Collapse{});
    executor.advance(MenuBarPrayerController::onboardingOpenDelay);
    EXPECT_FALSE(popover.shown);
}

TEST_F(MenuBarTest, SwipeSwitchesThePageUnlessAMenuIsOpen)
{
    click();
    pointer.at = {800, 100};  // over the popover
    menus.openMenu();
    // The same scroll over the popover is dropped while a menu is open. Once the menu has closed,
    // it switches the model to the detail page.
    popover.scrolls.call(ScrollEvent{-30, true});
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    menus.closeMenu();
    executor.runUntilIdle();
    popover.scrolls.call(ScrollEvent{-30, true});
    executor.runUntilIdle();
    EXPECT_EQ(model->state.get(), NotchState::expandedDetail);
}

TEST_F(MenuBarTest, TeardownLeavesNothingAndSendsNoCollapse)
{
    click();
    // teardown hides the item and the popover and drops every subscription and handler. The model
    // stays expanded because no Collapse is sent, and a later onboarding request opens nothing.
    controller->teardown();
    executor.runUntilIdle();
    EXPECT_FALSE(item.visible);
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_EQ(item.clicks.size(), 0u);
    EXPECT_EQ(pointer.presses.size(), 0u);
    EXPECT_EQ(popover.scrolls.size(), 0u);
    EXPECT_FALSE(popover.onEscape);
    send(NotchViewModel::ShowOnboarding{});
    executor.advance(1);
    EXPECT_FALSE(popover.shown);
}

TEST_F(MenuBarTest, NoAnchorNoPopover)
{
    // Without an anchor a click neither shows the popover nor expands the model.
    item.place.reset();
    click();
    EXPECT_FALSE(popover.shown);
    EXPECT_EQ(model->state.get(), NotchState::idle);
}

// One row of a countdown string and the tray label expected for it.
struct LabelCase {
    const char* countdown;
    const char* label;
};

class TrayLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(TrayLabel, KeepsAtMostThreeCharacters)
{
    EXPECT_EQ(trayCountdownLabel(GetParam().countdown), GetParam().label);
}

// A countdown of up to three characters stays whole. "3h 59m" keeps only "3h", "--:--" keeps "--",
// and "1234h 5m" is cut to "123". An empty countdown gives an empty label.
INSTANTIATE_TEST_SUITE_P(Countdowns, TrayLabel,
                         testing::Values(LabelCase{"--:--", "--"}, LabelCase{"<1m", "<1m"}, LabelCase{"25m", "25m"},
                                         LabelCase{"3h 59m", "3h"}, LabelCase{"12h", "12h"},
                                         LabelCase{"1234h 5m", "123"}, LabelCase{"", ""}));

TEST_F(MenuBarTest, StatusViewSetsTheIconOncePerChangeOverAnHour)
{
    FakeStatusItem face;
    // A separate fake item, so icons set through the controller's own item stay out of these
    // counts.
    MenuBarStatusView view(*model, face, executor, executor, "Zelmor Prayer");
    // 15:00 with Asr at 15:30: one icon per minute label until the next prayer, then "3h" for
    // the evening; the tooltip follows every minute.
    executor.advance(3600);
    std::vector<std::string> labels;
    for (const auto& icon : face.icons)
        labels.push_back(icon.label);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "30m");
    // No two icons in a row share a label: minute ticks that leave the label unchanged update only
    // the tooltip.
    for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_NE(labels[i], labels[i - 1]);
    EXPECT_EQ(face.toolTips.front(), "Zelmor Prayer: 30m");

    const auto iconsBefore = face.icons.size();
    // A badge change alone sets exactly one new icon, even though the label stays the same.
    model->send(NotchViewModel::SetUpdateAvailable{true});
    executor.runUntilIdle();
    ASSERT_EQ(face.icons.size(), iconsBefore + 1);
    EXPECT_TRUE(face.icons.back().badge);
}

const Rect topPanelArea{0, 28, 1920, 1052};  // a top panel of 28 px
const Rect noKnownBar{0, 0, 1280, 800};      // swaybar's: a Wayland bar that X clients know nothing of

// area defaults to a screen below a 28-px top panel. Cases whose bar is not excluded from the area
// pass the whole screen instead.
struct PlacementCase {
    const char* name;
    Rect anchor;
    Rect expected;
    Rect area = topPanelArea;
};

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, StaysInsideTheUsableArea)
{
    // The popover is 375 × 321 and centred on the anchor, 1000 + 24/2 − 375/2 = 824.5, then kept 8
    // from the area's sides (1920 − 8 − 375 = 1537, or 8). Under a known top panel it sits 8 below
    // the area's top, 28 + 8 = 36. At a bottom panel its bottom meets the anchor's top, 1060 − 321
    // = 739. When the area includes the bar, a click point gets 16 of space: 10 + 16 = 26 below
    // it, or 790 − 16 − 321 = 453 above it.
    EXPECT_EQ(PopoverPlacement::frame(GetParam().anchor, GetParam().area, 375, 321), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, Placement,
    testing::Values(PlacementCase{"XEmbedIconInTopPanel", {1000, 2, 24, 24}, {824.5, 36, 375, 321}},
                    PlacementCase{"CursorInTopPanel", {1000, 10, 0, 0}, {812.5, 36, 375, 321}},
                    PlacementCase{"ClickPointInAnUnknownTopBar", {1270, 10, 0, 0}, {897, 26, 375, 321}, noKnownBar},
                    PlacementCase{"ClickPointInAnUnknownBottomBar", {1000, 790, 0, 0}, {812.5, 453, 375, 321}, noKnownBar},
                    PlacementCase{"BottomPanel", {1000, 1060, 24, 20}, {824.5, 739, 375, 321}},
                    PlacementCase{"RightEdge", {1910, 4, 10, 20}, {1537, 36, 375, 321}},
                    PlacementCase{"LeftEdge", {0, 1070, 10, 10}, {8, 749, 375, 321}}),
    [](const auto& info) { return std::string(info.param.name); });

const Rect belowI3Bar{0, 0, 1280, 781};  // i3bar at the bottom, 19 px

// A window's requested frame, the popover's frame, the usable area, and where the window should
// end up.
struct ClearCase {
    const char* name;
    Rect window;
    Rect popover;
    Rect area;
    Rect expected;
};

class ClearOfThePopover : public testing::TestWithParam<ClearCase> {};

// A frame of up to 32 px above the window and 8 px on its other sides is kept clear too.
TEST_P(ClearOfThePopover, AnotherWindowOpensWhereItDoesNotMeetThePopover)
{
    EXPECT_EQ(PopoverPlacement::clearOf(GetParam().window, GetParam().popover, GetParam().area), GetParam().expected);
}

// With the popover at 897 to 1272, the first window moves to its left, 897 − 8 − 340 = 549. Its y
// is pulled into the 781-high area with 8 to spare, 781 − 8 − 273 = 500. The second window starts
// 8 to the right of a popover that ends at 383, so at 391. The third has no room on either side,
// so it goes 32 below the popover's bottom: 36 + 321 + 32 = 389.
INSTANTIATE_TEST_SUITE_P(
    Windows, ClearOfThePopover,
    testing::Values(
        ClearCase{"OverAPopoverAtTheRightGoesLeftOfIt", {934, 537, 340, 273}, {897, 453, 375, 321}, belowI3Bar,
                  {549, 500, 340, 273}},
        ClearCase{"OverAPopoverAtTheLeftGoesRightOfIt", {60, 500, 340, 273}, {8, 453, 375, 321}, belowI3Bar,
                  {391, 500, 340, 273}},
        ClearCase{"WithNoRoomBesideItGoesBelow", {250, 100, 340, 273}, {212, 36, 375, 321}, {0, 0, 800, 1000},
                  {250, 389, 340, 273}},
        ClearCase{"AlreadyClearStaysWhereItAsked", {100, 100, 340, 273}, {897, 453, 375, 321}, belowI3Bar,
                  {100, 100, 340, 273}},
        ClearCase{"WithNoRoomAnywhereStaysWhereItAsked", {20, 50, 340, 273}, {12, 40, 375, 321}, {0, 0, 400, 400},
                  {20, 50, 340, 273}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmor
