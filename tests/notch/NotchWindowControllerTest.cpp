/*
 * Tests NotchWindowController against fakes driven by a ManualExecutor, which runs queued work
 * only when a test calls runUntilIdle or advance. Each step therefore sets a fake's input and then
 * drains the executor before it checks the window, the model's events or the subscriptions. The
 * fixture builds one controller whose window factory records the last FakePanelWindow made and how
 * many were made. Table-driven tests build a fresh controller per case against the same fakes, so
 * state from one case does not carry into the next. The XWayland cases set a flag that each window
 * made copies.
 */
#include "NotchWindowFakes.h"
#include "async/ManualExecutor.h"
#include "core/AppLog.h"
#include "notch/NotchWindowController.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;
using namespace zelmor::paneltest;

namespace {

using Events = std::vector<NotchPanelEvent>;
// Short names so the expected event lists in the case tables stay on one line.
constexpr auto enterHover = NotchPanelEvent::enterHover;
constexpr auto exitHover = NotchPanelEvent::exitHover;
constexpr auto collapse = NotchPanelEvent::collapse;

// A 1280 x 800 screen: the virtual notch is (540, 4, 200, 32), the panel (452.5, 4, 375, 352).
const ScreenDescription laptop{"eDP-1", {0, 0, 1280, 800}, 0, {}, {}, {}};
// Points around it: on the top edge over the pill's zone, in the hover zone's lower strip, on the
// pill, in the panel's lower part, and far away.
constexpr Point topEdge{480, 0};
// Below the idle zone, which ends at y 44, but inside the hover zone, which reaches y 74.
constexpr Point belowIdleZone{640, 50};
// Inside the notch, which spans x 540 to 740 and y 4 to 36.
constexpr Point onPill{640, 20};
// Inside the panel, y 4 to 356, but below every collapsed zone.
constexpr Point panelBottom{640, 300};
// Left of every zone and of the panel, which starts at x 452.5.
constexpr Point away{100, 600};

// Members start in declaration order, so the executor and the fakes exist before the controller
// that is given references to them.
struct NotchWindowControllerTest : ::testing::Test {
    ManualExecutor executor;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    FakePanelModel model{executor};
    FakeScreenSource screens{executor};
    FakePointerMonitor pointer{executor};
    FakeMenuTracker menus{executor};
    // Points at the window the controller owns; the factory below sets it and nothing here deletes
    // it.
    FakePanelWindow* window = nullptr;
    int windowsMade = 0;
    bool xwayland = false;  // the windows made see no presses on other applications
    // The lambda reads xwayland when the window is made, so a test must set the flag before
    // showIn.
    NotchWindowController controller{{model, screens, pointer, menus, executor, [this](const Rect& frame, const NotchGeometry& g) {
                                          auto made = std::make_unique<FakePanelWindow>(frame, g);
                                          made->xwayland = xwayland;
                                          window = made.get();
                                          ++windowsMade;
                                          return made;
                                      }}};

    void SetUp() override
    {
        // Installed for each test and removed in TearDown, so one test's log lines never reach
        // another test's sink.
        AppLog::setSink(log);
        screens.list = {laptop};
    }
    void TearDown() override { AppLog::setSink(nullptr); }

    // Shows the panel with the model in `state` and the pointer away from it.
    void showIn(NotchState state)
    {
        // The model's state is set and drained before show, so the window is made in that state.
        model.state.set(state);
        executor.runUntilIdle();
        // Away from every zone, so showing sends no hover event.
        pointer.at = away;
        controller.show();
        executor.runUntilIdle();
        // Clears what show caused, so a test checks only the events that follow.
        model.events.clear();
    }
    void moveTo(Point point)
    {
        pointer.moveTo(point);
        executor.runUntilIdle();
    }
    void enter(NotchState state)
    {
        model.state.set(state);
        executor.runUntilIdle();
    }
};

// hoverRect is static. For the virtual notch at (540, 4, 200, 32), idle gives x 470 (540 - 70),
// width 340 (200 + 140) and height 44 (4 + 40); hover reaches 4 + 32 + 38 = 74. The panel's x
// 452.5 centres 375 on the notch's centre at 640.
TEST(NotchWindowControllerZones, ZonesPerStateReachUpToTheScreensTopEdge)
{
    const NotchGeometry virtualNotch{{540, 4, 200, 32}, false};
    const NotchGeometry housing{{540, 0, 200, 32}, true};
    const NotchGeometry secondScreen{{2460, 124, 200, 32}, false};  // a screen whose top is at 120
    const struct {
        const char* name;
        NotchState state;
        NotchGeometry geometry;
        double screenTop;
        Rect expected;
    } cases[] = {
        {"idle, virtual notch: from the top edge to 40 below the notch's top", NotchState::idle, virtualNotch, 0,
         {470, 0, 340, 44}},
        {"hover, virtual notch: to 38 below the notch", NotchState::hover, virtualNotch, 0, {470, 0, 340, 74}},
        {"announcing", NotchState::announcing, virtualNotch, 0, {470, 0, 340, 74}},
        {"sticky reminder", NotchState::stickyReminder, virtualNotch, 0, {470, 0, 340, 74}},
        {"expanded: the panel", NotchState::expanded, virtualNotch, 0, {452.5, 4, 375, 352}},
        {"expanded detail", NotchState::expandedDetail, virtualNotch, 0, {452.5, 4, 375, 352}},
        {"onboarding", NotchState::onboarding, virtualNotch, 0, {452.5, 4, 375, 352}},
        {"idle, housing: the top 40", NotchState::idle, housing, 0, {470, 0, 340, 40}},
        {"hover, housing", NotchState::hover, housing, 0, {470, 0, 340, 70}},
        {"expanded, housing", NotchState::expanded, housing, 0, {452.5, 0, 375, 352}},
        {"idle, a lower screen", NotchState::idle, secondScreen, 120, {2390, 120, 340, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotchWindowController::hoverRect(c.state, c.geometry, c.screenTop), c.expected);
    }
}

// notchScreen is static. The third case shows that an empty list gives no screen; the first shows
// that external is passed over for the screen with an inset of 32.
TEST(NotchWindowControllerScreens, TheFirstScreenWithAnInsetElseTheMainScreen)
{
    ManualExecutor executor;
    FakeScreenSource screens{executor};
    const ScreenDescription external{"HDMI-1", {1280, 0, 1920, 1080}, 0, {}, {}, {}};
    const ScreenDescription insetOnly{"built-in", {0, 0, 1280, 800}, 32, {}, {}, {}};
    const struct {
        const char* name;
        std::vector<ScreenDescription> list;
        std::size_t mainIndex;
        std::optional<std::string> expected;
    } cases[] = {
        {"the second has an inset", {external, insetOnly}, 0, "built-in"},
        {"none has one: the main screen", {laptop, external}, 1, "HDMI-1"},
        {"no screen", {}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens.list = c.list;
        screens.mainIndex = c.mainIndex;
        const auto chosen = NotchWindowController::notchScreen(screens);
        // Compares by name, so a failure prints which screen was chosen.
        EXPECT_EQ(chosen ? std::optional(chosen->name) : std::nullopt, c.expected);
    }
}

TEST_F(NotchWindowControllerTest, ShowPlacesTheClickThroughPanelAroundTheVirtualNotch)
{
    // The screen's centre x is 640: the panel 375 wide starts at 640 - 187.5 = 452.5, and the
    // notch 200 wide starts at 540.
    showIn(NotchState::idle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame, (Rect{452.5, 4, 375, 352}));
    EXPECT_EQ(window->geometry, (NotchGeometry{{540, 4, 200, 32}, false}));
    EXPECT_TRUE(window->shown);
    EXPECT_TRUE(window->ignoresMouse);
    EXPECT_FALSE(window->acceptsKeyboard);
    EXPECT_EQ(log->messages(),
              std::vector<std::string>{"notchRect=(540, 4, 200, 32) panelRect=(452.5, 4, 375, 352) hasNotch=false"});
    EXPECT_EQ(window->scrolls.size(), 1u) << "the scroll monitor runs from the start";
    // No press monitor is expected while idle.
    EXPECT_EQ(pointer.presses.size(), 0u) << "click monitors only while expanded";
}

TEST_F(NotchWindowControllerTest, ClickThroughAndHoverEventsPerStateAndPointer)
{
    const struct {
        const char* name;
        NotchState state;
        Point pointer;
        bool sendEvents;  // a pointer move sends; a reposition does not
        bool ignores;
        Events events;
    } cases[] = {
        {"idle, pushed against the top edge", NotchState::idle, topEdge, true, false, {enterHover}},
        {"idle, on the pill", NotchState::idle, onPill, true, false, {enterHover}},
        {"idle, below the zone", NotchState::idle, belowIdleZone, true, true, {}},
        {"idle, beyond the zone's side", NotchState::idle, {811, 10}, true, true, {}},
        {"idle, inside, not sending", NotchState::idle, onPill, false, false, {}},
        {"hover, in the lower strip", NotchState::hover, belowIdleZone, true, false, {}},
        {"hover, leaving", NotchState::hover, {640, 74}, true, true, {exitHover}},
        {"hover, leaving, not sending", NotchState::hover, away, false, true, {}},
        {"announcing, entering", NotchState::announcing, onPill, true, false, {enterHover}},
        {"announcing, leaving", NotchState::announcing, away, true, true, {}},
        {"sticky reminder, entering", NotchState::stickyReminder, topEdge, true, false, {enterHover}},
        {"sticky reminder, leaving", NotchState::stickyReminder, away, true, true, {}},
        {"expanded, pointer away", NotchState::expanded, away, true, false, {}},
        {"expanded detail, pointer away", NotchState::expandedDetail, away, true, false, {}},
        {"onboarding, pointer away", NotchState::onboarding, away, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller per case; the factory sets window but does not count it.
        NotchWindowController fresh{{model, screens, pointer, menus, executor, [this](const Rect& frame, const NotchGeometry& g) {
                                         auto made = std::make_unique<FakePanelWindow>(frame, g);
                                         window = made.get();
                                         return made;
                                     }}};
        model.state.set(c.state);
        executor.runUntilIdle();
        pointer.at = away;
        fresh.show();
        executor.runUntilIdle();
        model.events.clear();
        // A move goes through the pointer monitor. Otherwise the position is set quietly and
        // reposition recomputes the flag, which the cases expect to send no events.
        if (c.sendEvents) {
            moveTo(c.pointer);
        } else {
            pointer.at = c.pointer;
            fresh.reposition();
        }
        EXPECT_EQ(window->ignoresMouse, c.ignores);
        EXPECT_EQ(model.events, c.events);
    }
}

// enterHover is sent once however often the pointer moves inside, and exitHover once on leaving.
TEST_F(NotchWindowControllerTest, EnterHoverOnceAndExitHoverOnlyFromHover)
{
    showIn(NotchState::idle);
    moveTo(onPill);
    moveTo(topEdge);
    moveTo(belowIdleZone);  // still inside: hovered, the zone reaches lower
    EXPECT_EQ(model.events, (Events{enterHover}));
    moveTo(away);
    // A second move away sends nothing, because the model is idle by then.
    moveTo({120, 600});
    EXPECT_EQ(model.events, (Events{enterHover, exitHover}));
    EXPECT_TRUE(window->ignoresMouse);
}

// ignoreWrites counts every write of the flag; two moves that both stay outside must add none.
TEST_F(NotchWindowControllerTest, TheFlagIsWrittenOnlyWhenItDiffers)
{
    showIn(NotchState::idle);
    const int writes = window->ignoreWrites;
    moveTo({100, 500});
    moveTo({110, 500});
    EXPECT_EQ(window->ignoreWrites, writes);
}

// Two menus make the depth 2, and the panel stays frozen until both have closed.
TEST_F(NotchWindowControllerTest, AnOpenMenuFreezesEverythingUntilTheLastOneCloses)
{
    showIn(NotchState::idle);
    menus.openMenu();
    menus.openMenu();
    executor.runUntilIdle();
    EXPECT_EQ(controller.menuTrackingDepth(), 2);

    moveTo(onPill);
    EXPECT_TRUE(window->ignoresMouse);
    EXPECT_TRUE(model.events.empty());

    menus.closeMenu();
    executor.runUntilIdle();
    EXPECT_TRUE(window->ignoresMouse) << "one menu is still open";

    menus.closeMenu();
    executor.runUntilIdle();
    // On the last close the flag is recomputed for the pointer on the pill, yet no enterHover
    // follows.
    EXPECT_FALSE(window->ignoresMouse) << "re-evaluated when the last one closed";
    EXPECT_TRUE(model.events.empty()) << "without sending";
}

TEST_F(NotchWindowControllerTest, AnOutsidePressCollapsesOnlyWithoutAnOpenMenu)
{
    showIn(NotchState::idle);
    // Entering expanded is expected to start one press monitor.
    enter(NotchState::expanded);
    ASSERT_EQ(pointer.presses.size(), 1u);

    pointer.at = panelBottom;
    pointer.press();
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "a press on the panel";

    menus.openMenu();
    executor.runUntilIdle();
    pointer.at = away;
    pointer.press();
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "a menu is open";

    menus.closeMenu();
    executor.runUntilIdle();
    pointer.press();
    executor.runUntilIdle();
    // The fake model applies collapse, so its state becomes idle.
    EXPECT_EQ(model.events, (Events{collapse}));
    EXPECT_EQ(model.state.get(), NotchState::idle);
    EXPECT_TRUE(window->ignoresMouse) << "collapsed with the pointer away";
    EXPECT_EQ(pointer.presses.size(), 0u) << "click monitors stop on leaving the expanded states";
}

// Each case shows the panel in `from` with the pointer already placed, then enters `to`. Only a
// collapse from an open state sends enterHover for a pointer already inside; an announcement
// ending under the pointer sends nothing.
TEST_F(NotchWindowControllerTest, HandleStateChange)
{
    const struct {
        const char* name;
        NotchState from;
        NotchState to;
        Point pointer;
        bool watchesPresses;  // for clicks elsewhere: collapsing, or the keyboard back from onboarding's field
        bool acceptsKeyboard;
        int focusClears;
        Events events;
    } cases[] = {
        {"expanding", NotchState::hover, NotchState::expanded, onPill, true, false, 0, {}},
        {"to the detail page", NotchState::expanded, NotchState::expandedDetail, panelBottom, true, false, 0, {}},
        {"collapsing with the pointer on the pill", NotchState::expanded, NotchState::idle, onPill, false, false, 0,
         {enterHover}},
        {"collapsing with the pointer away", NotchState::expandedDetail, NotchState::idle, away, false, false, 0, {}},
        {"an announcement ends under the pointer", NotchState::announcing, NotchState::idle, onPill, false, false, 0,
         {}},
        {"onboarding", NotchState::idle, NotchState::onboarding, away, true, true, 0, {}},
        {"leaving onboarding drops the focus", NotchState::onboarding, NotchState::idle, away, false, false, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotchWindowController fresh{{model, screens, pointer, menus, executor, [this](const Rect& frame, const NotchGeometry& g) {
                                         auto made = std::make_unique<FakePanelWindow>(frame, g);
                                         window = made.get();
                                         return made;
                                     }}};
        model.state.set(c.from);
        executor.runUntilIdle();
        pointer.at = c.pointer;
        fresh.show();
        executor.runUntilIdle();
        model.events.clear();

        enter(c.to);
        EXPECT_EQ(pointer.presses.size(), c.watchesPresses ? 1u : 0u);
        EXPECT_EQ(window->acceptsKeyboard, c.acceptsKeyboard);
        EXPECT_EQ(window->asksForTyping, c.acceptsKeyboard) << "here only onboarding's field takes the keyboard";
        EXPECT_EQ(window->focusClears, c.focusClears);
        EXPECT_EQ(model.events, c.events);
        // The window is expected to pass the mouse through only when collapsed with the pointer
        // away.
        EXPECT_EQ(window->ignoresMouse, isCollapsed(model.state.get()) && c.pointer == away);
    }
}

TEST_F(NotchWindowControllerTest, TheWindowCoversTheZoneOfEachStateFromTheStart)
{
    const Rect idleZone{470, 0, 340, 44}, hoverZone{470, 0, 340, 74}, panel{452.5, 4, 375, 352};
    showIn(NotchState::idle);
    EXPECT_EQ(window->activeArea, idleZone) << "before it was shown";
    const struct {
        NotchState state;
        Rect expected;
    } steps[] = {
        {NotchState::hover, hoverZone},      {NotchState::expanded, panel},   {NotchState::expandedDetail, panel},
        {NotchState::idle, idleZone},        {NotchState::stickyReminder, hoverZone},
        {NotchState::announcing, hoverZone}, {NotchState::onboarding, panel}, {NotchState::idle, idleZone},
    };
    for (const auto& step : steps) {
        // The state's integer value labels a failure, since this file has no printable name for
        // NotchState.
        SCOPED_TRACE(static_cast<int>(step.state));
        enter(step.state);
        EXPECT_EQ(window->activeArea, step.expected);
    }
}

// Under XWayland the open panel takes the keyboard and subscribes once to focus losses. A loss
// then counts as an outside click, unless a menu is open or the last crossing put the pointer
// inside the window.
TEST_F(NotchWindowControllerTest, UnderXWaylandTheOpenPanelHoldsTheKeyboardAndLosingItIsAnOutsideClick)
{
    xwayland = true;
    showIn(NotchState::idle);
    enter(NotchState::expanded);
    EXPECT_TRUE(window->acceptsKeyboard);
    EXPECT_FALSE(window->asksForTyping) << "held to hear of a click elsewhere, not to be typed in";
    EXPECT_EQ(window->focusLosses.size(), 1u);
    enter(NotchState::expandedDetail);
    EXPECT_TRUE(window->acceptsKeyboard) << "kept across the pages";
    EXPECT_EQ(window->focusClears, 0);

    menus.openMenu();
    executor.runUntilIdle();
    // Fires the callbacks subscribed to the fake window's focus losses.
    window->focusLosses.call();
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "a menu is open";
    menus.closeMenu();
    executor.runUntilIdle();

    moveTo(panelBottom);
    // A crossing with true marks the pointer as inside the window.
    window->crossings.call(true);
    window->focusLosses.call();
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "the compositor took it back while the pointer is on the panel";

    window->crossings.call(false);
    window->focusLosses.call();
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{collapse}));
    EXPECT_EQ(model.state.get(), NotchState::idle);
    EXPECT_FALSE(window->acceptsKeyboard);
    // Leaving the open panel gives the keyboard back once and drops the focus-loss subscription.
    EXPECT_EQ(window->focusClears, 1) << "the keyboard given back";
    EXPECT_EQ(window->focusLosses.size(), 0u);
}

// Escape reaches the window only while it holds the keyboard: under XWayland the open panel holds
// it, and onboarding holds it everywhere.
TEST_F(NotchWindowControllerTest, EscapeClosesTheOpenPanelButNeitherAMenuOverItNorOnboarding)
{
    // The fixture's controller runs every case, so each case ends by closing its menu and
    // returning to idle.
    const struct {
        const char* name;
        NotchState state;
        bool menuOpen;
        Events events;
    } cases[] = {
        {"the open panel", NotchState::expanded, false, {collapse}},
        {"its page of the day's prayers", NotchState::expandedDetail, false, {collapse}},
        {"a menu open over it closes first", NotchState::expanded, true, {}},
        {"onboarding's field keeps it", NotchState::onboarding, false, {}},
    };
    xwayland = true;
    showIn(NotchState::idle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter(c.state);
        if (c.menuOpen)
            menus.openMenu();
        executor.runUntilIdle();
        model.events.clear();

        window->escapes.call();
        executor.runUntilIdle();
        EXPECT_EQ(model.events, c.events);
        // With no event the state stays as entered; a collapse leaves the model idle.
        EXPECT_EQ(model.state.get(), c.events.empty() ? c.state : NotchState::idle);

        if (c.menuOpen)
            menus.closeMenu();
        enter(NotchState::idle);
    }
}

// The X pointer position last seen is on the pill, but closing after a focus loss sends only
// collapse. A later crossing in is what hovers again.
TEST_F(NotchWindowControllerTest, UnderXWaylandAPanelClosedFromAWaylandWindowComesBackIdle)
{
    xwayland = true;
    showIn(NotchState::idle);
    moveTo(onPill);
    window->crossings.call(true);
    enter(NotchState::expanded);
    model.events.clear();

    window->crossings.call(false);  // a click on a Wayland window: the X pointer stays on the pill
    window->focusLosses.call();
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{collapse})) << "no hover from where the pointer was last seen";
    EXPECT_EQ(model.state.get(), NotchState::idle);

    window->crossings.call(true);
    executor.runUntilIdle();
    EXPECT_EQ(model.state.get(), NotchState::hover) << "coming back over the pill hovers again";
}

TEST_F(NotchWindowControllerTest, UnderXWaylandThePointerLeavingTheWindowEndsAHover)
{
    xwayland = true;
    showIn(NotchState::idle);
    moveTo(onPill);
    window->crossings.call(true);
    ASSERT_EQ(model.state.get(), NotchState::hover);
    model.events.clear();

    window->crossings.call(false);  // onto a Wayland window: the X pointer stays on the pill
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{exitHover}));
    EXPECT_EQ(model.state.get(), NotchState::idle);

    enter(NotchState::stickyReminder);
    model.events.clear();
    // The leave crossing ends a hover but not a sticky reminder.
    window->crossings.call(false);
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "a reminder stays";
}

// Under mutter XWayland reports no leave for a Wayland window or the shell's bar: the pointer
// leaving the zone is seen only while it is still over the window.
TEST_F(NotchWindowControllerTest, UnderXWaylandTheHoveredWindowReachesBeyondItsZoneOnEverySide)
{
    xwayland = true;
    // The last rectangle starts at y 32, leaving a 32 px bar above it, so the idle zone becomes
    // (470, 32, 340, 44).
    screens.list = {ScreenDescription{"eDP-1", {0, 0, 1280, 800}, 0, {}, {}, Rect{0, 32, 1280, 768}}};
    const Rect idleZone{470, 32, 340, 44}, reached{446, 8, 388, 122};  // the hover zone (470, 32, 340, 74) and 24
    // Each point lies in the grown area but outside the hover zone: y 9 is between 8 and 32, y 129
    // between 106 and 130, x 447 between 446 and 470, and x 833 between 810 and 834.
    const Point leaves[] = {{640, 9}, {640, 129}, {447, 60}, {833, 60}};  // onto the bar, below, left, right
    showIn(NotchState::idle);
    for (const Point& leave : leaves) {
        // x + y gives each point its own label: 649, 769, 507 and 893.
        SCOPED_TRACE(leave.x + leave.y);
        moveTo({640, 60});
        window->crossings.call(true);
        executor.runUntilIdle();
        ASSERT_EQ(model.state.get(), NotchState::hover);
        EXPECT_EQ(window->activeArea, reached);
        model.events.clear();

        moveTo(leave);
        EXPECT_EQ(model.events, (Events{exitHover})) << "no crossing came";
        // Once the hover ends, the window shrinks back to the idle zone.
        EXPECT_EQ(window->activeArea, idleZone);
        window->crossings.call(false);  // the smaller window leaves the pointer outside
        executor.runUntilIdle();
    }

    enter(NotchState::stickyReminder);
    // A reminder's zone is not grown by the margin.
    EXPECT_EQ(window->activeArea, (Rect{470, 32, 340, 74})) << "leaving a reminder ends nothing";
    screens.change({laptop});
    enter(NotchState::hover);
    // Without the bar, the hover zone (470, 0, 340, 74) grown by 24 would start at y -24; clipped
    // to 0, its height is 74 + 24 = 98.
    EXPECT_EQ(window->activeArea, (Rect{446, 0, 388, 98})) << "never above the screen";
}

TEST_F(NotchWindowControllerTest, UnderXWaylandTheOpenPanelReachesBeyondItAndAFocusLossThereClosesIt)
{
    xwayland = true;
    showIn(NotchState::idle);
    enter(NotchState::expanded);
    // Grown by 24 the panel would start at y 4 - 24 = -20. It is clipped to 0, so its bottom at 4
    // + 352 + 24 = 380 gives a height of 380.
    EXPECT_EQ(window->activeArea, (Rect{428.5, 0, 423, 380})) << "the panel (452.5, 4, 375, 352) and 24, below the top";
    moveTo(panelBottom);
    window->crossings.call(true);
    moveTo({640, 370});  // on its way out, onto a Wayland window: no leave follows
    model.events.clear();

    // The last move left the pointer at y 370, inside the grown area but past the panel, and the
    // test expects the loss to collapse it.
    window->focusLosses.call();  // a click on that window
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{collapse}));
}

// Under XWayland a pointer that goes on beyond the window, into the bar above it or onto a Wayland
// window past the margin, is reported neither leaving nor moving: the last moves tell where it went.
struct NotchWindowControllerDepartureTest : NotchWindowControllerTest {
    // A 32 px top bar: the pill's window reaches up under it, where the pointer is never seen.
    const ScreenDescription withBar{"eDP-1", {0, 0, 1280, 800}, 0, {}, {}, Rect{0, 32, 1280, 768}};
    // The idle zone pushed below the bar: it starts at y 32 and is 44 high.
    const Rect idleZone{470, 32, 340, 44};

    void SetUp() override
    {
        // The base SetUp first installs the log sink and the laptop screen, which the lines below
        // then change.
        NotchWindowControllerTest::SetUp();
        xwayland = true;
        screens.list = {withBar};
        showIn(NotchState::idle);
    }
    // Moves the pointer as a 125 Hz mouse reports it.
    void moveAlong(const std::vector<Point>& points)
    {
        for (const Point& point : points) {
            moveTo(point);
            executor.advance(0.008);
        }
    }
    // In from below, slowing down to rest on the pill.
    void hoverThePill()
    {
        executor.advance(1);
        // Moves in from y 120 and slows down; it reaches the idle zone (y 32 to 76) at y 75, which
        // sends enterHover.
        moveAlong({{640, 120}, {640, 100}, {640, 85}, {640, 75}, {640, 70}, {640, 68}, {640, 67}});
        ASSERT_EQ(model.state.get(), NotchState::hover);
        model.events.clear();
    }
};

TEST_F(NotchWindowControllerDepartureTest, LeavingTheHoveredPillAtAnySpeedEndsTheHoverWithinASecond)
{
    const struct {
        const char* name;
        std::vector<Point> leaving;
    } cases[] = {
        {"slowly up into the bar", {{640, 60}, {640, 50}, {640, 42}, {640, 37}, {640, 34}, {640, 33}, {640, 32}}},
        {"a flick up into the bar", {{640, 62}, {640, 50}}},
        {"a flick sideways over the margin", {{644, 67}, {652, 67}, {668, 67}, {700, 67}, {764, 67}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hoverThePill();
        moveAlong(c.leaving);
        // The moves alone end nothing; only the second of silence that follows makes the exitHover
        // expected below.
        EXPECT_TRUE(model.events.empty()) << "not before a silence";
        executor.advance(1);
        EXPECT_EQ(model.events, (Events{exitHover}));
        EXPECT_EQ(window->activeArea, idleZone) << "the next click below the pill reaches the window there";
    }
}

TEST_F(NotchWindowControllerDepartureTest, APointerRestingOnThePillKeepsItsHover)
{
    hoverThePill();
    executor.advance(10);
    // Slowing down, steps of 4, 2 and 1 px; the test expects the hover to survive the ten seconds
    // of rest.
    moveAlong({{640, 62}, {640, 56}, {640, 52}, {640, 50}, {640, 49}});  // up, slowing down
    executor.advance(10);
    moveTo({640, 49});  // nudged against nothing
    executor.advance(10);
    EXPECT_TRUE(model.events.empty());
    EXPECT_EQ(model.state.get(), NotchState::hover);
}

TEST_F(NotchWindowControllerDepartureTest, APointerSeenAgainOverThePillHoversWithoutACrossing)
{
    hoverThePill();
    moveAlong({{640, 60}, {640, 50}});
    executor.advance(1);
    // After the silence the hover has ended and the fake model is idle again.
    ASSERT_EQ(model.state.get(), NotchState::idle);

    moveAlong({{640, 40}, {640, 45}});  // back from the bar, with no enter: the X pointer never left
    // Moves seen over the zone again hover without any crossing being called.
    EXPECT_EQ(model.state.get(), NotchState::hover);
    executor.advance(1);
    EXPECT_EQ(model.state.get(), NotchState::hover) << "moving down, well inside";
}

TEST_F(NotchWindowControllerDepartureTest, AFocusLossWhileThePointerIsCarriedIntoTheBarClosesThePanel)
{
    hoverThePill();
    enter(NotchState::expanded);
    model.events.clear();
    window->focusLosses.call();  // the compositor took it back at once
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "the pointer rests on the panel";

    // Carried up towards the bar; the loss comes 3 moves later, before a second of silence.
    moveAlong({{640, 60}, {640, 48}, {640, 36}});
    window->focusLosses.call();  // a click on the bar's clock, before the silence has lasted
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{collapse}));
}

// The pill on the lower of two stacked screens, with no bar: the pointer goes on up into the
// other screen, where XWayland sees it no more.
TEST_F(NotchWindowControllerTest, UnderXWaylandLeavingUpIntoTheScreenAboveEndsTheHover)
{
    xwayland = true;
    // The upper screen ends at y 0, where the laptop's top starts; laptop stays the main screen at
    // index 1.
    screens.list = {{"HDMI-1", {0, -800, 1280, 800}, 0, {}, {}, {}}, laptop};
    screens.mainIndex = 1;
    showIn(NotchState::idle);
    executor.advance(1);
    // Climbs to y 0, the top of the lower screen, after which no move is reported.
    for (const Point& point : std::vector<Point>{{640, 60}, {640, 40}, {640, 30}, {640, 20}, {640, 10}, {640, 0}}) {
        moveTo(point);
        executor.advance(0.008);
    }
    ASSERT_EQ(model.state.get(), NotchState::hover);
    model.events.clear();
    executor.advance(1);
    EXPECT_EQ(model.events, (Events{exitHover}));
}

// Without XWayland the same climb to y 0 keeps the hover, and no timer is left waiting.
TEST_F(NotchWindowControllerTest, OnX11APointerLeavingUnseenIsNoNews)
{
    showIn(NotchState::idle);
    executor.advance(1);
    for (const Point& point : std::vector<Point>{{640, 60}, {640, 30}, {640, 0}}) {
        moveTo(point);
        executor.advance(0.008);
    }
    ASSERT_EQ(model.state.get(), NotchState::hover);
    executor.advance(1);
    EXPECT_EQ(model.state.get(), NotchState::hover) << "every move is seen: it rests against the top";
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST_F(NotchWindowControllerTest, OnX11TheOpenPanelLeavesTheKeyboardAndFocusAlone)
{
    showIn(NotchState::idle);
    enter(NotchState::expanded);
    EXPECT_FALSE(window->acceptsKeyboard);
    EXPECT_EQ(window->focusLosses.size(), 0u);
    EXPECT_EQ(pointer.presses.size(), 1u) << "presses tell of outside clicks";
    // On X11 no focus losses or crossings are subscribed; presses alone report clicks outside.
    EXPECT_EQ(window->crossings.size(), 0u);
}

// Under a window manager that counts the window the user typed in as focused (i3), a click there
// leaves the keyboard with the window that took it for onboarding's field: a press elsewhere gives
// it back, at the press's time. A press on the panel is the field's, one while a menu is open the
// menu's; under XWayland no press elsewhere is seen.
TEST_F(NotchWindowControllerTest, OnX11APressElsewhereGivesBackTheKeyboardOnboardingsFieldTook)
{
    showIn(NotchState::onboarding);
    pointer.at = away;
    pointer.press();
    executor.runUntilIdle();
    // The press elsewhere is passed on with the time the fake pointer stamped on it.
    EXPECT_EQ(window->pressesElsewhere, std::vector<std::uint32_t>{pointer.pressTime});

    // A press on the panel is recorded nowhere, and the press made while the menu is open is not
    // recorded either.
    pointer.at = panelBottom;
    pointer.press();
    menus.openMenu();
    executor.runUntilIdle();
    pointer.at = away;
    pointer.press();
    executor.runUntilIdle();
    menus.closeMenu();
    executor.runUntilIdle();
    EXPECT_EQ(window->pressesElsewhere.size(), 1u) << "neither on the panel nor in a menu";

    enter(NotchState::idle);
    // Leaving onboarding drops the press monitor.
    EXPECT_EQ(pointer.presses.size(), 0u) << "watched only while the window may take the keyboard";
    enter(NotchState::expanded);
    pointer.press();
    executor.runUntilIdle();
    // The press counts as a click outside the open panel, and pressesElsewhere does not grow.
    EXPECT_EQ(window->pressesElsewhere.size(), 1u) << "the open panel takes no keyboard here";
}

TEST_F(NotchWindowControllerTest, UnderXWaylandNoPressElsewhereIsWatchedForTheKeyboard)
{
    xwayland = true;
    showIn(NotchState::onboarding);
    EXPECT_EQ(pointer.presses.size(), 0u);
}

TEST_F(NotchWindowControllerTest, SwipesReachTheModelOnlyOverThePanelWithoutAMenu)
{
    showIn(NotchState::expanded);
    pointer.at = panelBottom;
    // A scroll with the pointer over the panel reaches the model as toggleDetail.
    window->scrolls.call({-25, true});
    EXPECT_EQ(model.events, (Events{NotchPanelEvent::toggleDetail}));

    model.events.clear();
    pointer.at = away;
    window->scrolls.call({25, true});
    menus.openMenu();
    executor.runUntilIdle();
    pointer.at = panelBottom;
    window->scrolls.call({25, true});
    // Neither the scroll with the pointer away nor the one while a menu is open reaches the model.
    EXPECT_TRUE(model.events.empty());
}

// A window manager that puts the window elsewhere (a spot of its own, 32 px in from the screen's
// corner): the pill and the panel are drawn there, and the pointer is tested there.
TEST_F(NotchWindowControllerTest, WhereTheWindowManagerPutTheWindowElsewhereHoverAndClicksFollowIt)
{
    showIn(NotchState::idle);
    // Shifts the window so that its frame's origin (452.5, 4) lands at (32, 32).
    window->displaced = {32 - 452.5, 32 - 4};
    // The pill spans x 87.5 to 287.5 and y 0 to 32 inside the window. The point (187, 16) lies
    // near its middle, plus the 32 px offset.
    const Point onDisplacedPill{32 + 187, 32 + 16};
    moveTo(onPill);
    EXPECT_TRUE(model.events.empty()) << "where the pill asked to be";
    EXPECT_TRUE(window->ignoresMouse);
    moveTo(onDisplacedPill);
    EXPECT_EQ(model.events, (Events{enterHover}));
    EXPECT_FALSE(window->ignoresMouse);

    enter(NotchState::expanded);
    model.events.clear();
    // The panel's y 300 inside the window is 4 + 296, so this point lies on the panel as drawn.
    pointer.at = {32 + 187, 32 + 300};  // the panel's lower part, where it is drawn
    pointer.press();
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty()) << "a press on the panel";
    pointer.at = panelBottom;  // where it asked to be
    pointer.press();
    executor.runUntilIdle();
    EXPECT_EQ(model.events, (Events{collapse}));
}

// A screen change is handled on a later executor turn: the frame stays put until runUntilIdle.
TEST_F(NotchWindowControllerTest, AScreenChangeMovesThePanelOnALaterTurn)
{
    showIn(NotchState::idle);
    log->clear();
    screens.change({{"HDMI-1", {0, 0, 1920, 1080}, 0, {}, {}, {}}});
    EXPECT_EQ(window->frame, (Rect{452.5, 4, 375, 352})) << "not before the next turn";
    executor.runUntilIdle();
    // Centred on x 960 of the 1920 px screen: 960 - 187.5 = 772.5 for the panel and 960 - 100 =
    // 860 for the notch.
    EXPECT_EQ(window->frame, (Rect{772.5, 4, 375, 352}));
    EXPECT_EQ(window->geometry, (NotchGeometry{{860, 4, 200, 32}, false}));
    EXPECT_EQ(controller.geometry(), window->geometry);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"reposition notchRect=(860, 4, 200, 32) hasNotch=false"});
    // The window is moved, not made again.
    EXPECT_EQ(windowsMade, 1);

    moveTo({800, 0});
    EXPECT_EQ(model.events, (Events{enterHover})) << "the zones moved with it";
}

TEST_F(NotchWindowControllerTest, ATopBarKeepsThePanelAndItsZoneBelowItUntilItGoes)
{
    const ScreenDescription withBar{"eDP-1", {0, 0, 1280, 800}, 0, {}, {}, Rect{0, 32, 1280, 768}};
    screens.list = {withBar};
    showIn(NotchState::idle);
    // The notch sits 4 below the bar's bottom edge: 32 + 4 = 36.
    EXPECT_EQ(controller.geometry(), (NotchGeometry{{540, 36, 200, 32}, false}));
    EXPECT_EQ(window->geometry, controller.geometry());

    // y 31 is the bar's last row; the zone starts at the bar's bottom edge, y 32.
    moveTo({480, 31});
    EXPECT_TRUE(model.events.empty()) << "the bar's bottom row is the bar's";
    EXPECT_TRUE(window->ignoresMouse);
    moveTo({480, 32});
    EXPECT_EQ(model.events, (Events{enterHover})) << "pushed against the bar";
    moveTo(away);
    model.events.clear();

    screens.change({laptop});  // the bar quit
    executor.runUntilIdle();
    // With the bar gone, the next turn puts the notch back at y 4.
    EXPECT_EQ(controller.geometry(), (NotchGeometry{{540, 4, 200, 32}, false}));
    moveTo(topEdge);
    EXPECT_EQ(model.events, (Events{enterHover}));
}

TEST_F(NotchWindowControllerTest, WithoutAScreenThePanelAppearsOnTheFirstScreenThatComes)
{
    // With no screen, show makes no window, leaves no geometry and logs nothing.
    screens.list = {};
    controller.show();
    executor.runUntilIdle();
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(controller.geometry());
    EXPECT_TRUE(log->messages().empty());

    // The first screen to arrive makes and shows the window and logs it once.
    screens.change({laptop});
    executor.runUntilIdle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frame, (Rect{452.5, 4, 375, 352}));
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(log->messages().size(), 1u);

    screens.change({laptop});
    executor.runUntilIdle();
    EXPECT_EQ(windowsMade, 1) << "later changes reposition";
}

// After tearDown the window is closed and the controller holds none. Every later input must find
// no listener and no timer, and show must make no second window.
TEST_F(NotchWindowControllerTest, AfterTearDownNothingActs)
{
    showIn(NotchState::expanded);
    enter(NotchState::expandedDetail);
    // Kept so the check can still read the flag after the controller has let the window go.
    const auto closed = window->closed;
    pointer.at = away;
    pointer.press();  // due on the next turn
    controller.tearDown();
    EXPECT_TRUE(*closed);
    EXPECT_EQ(controller.window(), nullptr);

    menus.openMenu();
    moveTo(onPill);
    screens.change({laptop});
    enter(NotchState::idle);
    executor.runUntilIdle();
    EXPECT_TRUE(model.events.empty());
    EXPECT_EQ(controller.menuTrackingDepth(), 0);
    // Every subscription the controller made on the fakes has been removed.
    EXPECT_EQ(pointer.moves.size() + pointer.presses.size() + menus.listeners.size() + screens.listeners.size(), 0u);
    EXPECT_EQ(executor.pendingTimerCount(), 0u);

    controller.show();
    executor.runUntilIdle();
    EXPECT_EQ(windowsMade, 1) << "never shown again";
}

}  // namespace
