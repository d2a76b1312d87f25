/*
 * Tests how PanelInteractionController turns horizontal scrolls into detail-page toggles and
 * pointer presses into outside clicks, and checks that its monitors start once and stop. The
 * fixture gives the controller a FakePanelModel that starts expanded, a FakePointerMonitor, and a
 * scroll source the test fires synchronously. The callbacks answer from the inside and
 * canHandleScroll fields, which each test sets. Presses are posted on the ManualExecutor, so click
 * checks run it until idle first; scrolls need no executor.
 */
#include "NotchWindowFakes.h"
#include "async/ManualExecutor.h"
#include "notch/PanelInteractionController.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;
using namespace zelmor::paneltest;

namespace {

// A scroll source whose events the test hands over directly.
struct FakeScrollSource final : ScrollSource {
    Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) override
    {
        return scrolls.add(std::move(scrolled));
    }
    Listeners<const ScrollEvent&> scrolls;
};

struct PanelInteractionControllerTest : ::testing::Test {
    ManualExecutor executor;
    FakePanelModel model{executor, NotchState::expanded};
    FakePointerMonitor pointer{executor};
    FakeScrollSource scrolls;
    int outsideClicks = 0;
    bool canHandleScroll = true;
    bool inside = true;
    PanelInteractionController controller{model, pointer, scrolls,
                                          {.onOutsideClick = [this] { ++outsideClicks; },
                                           .canHandleScroll = [this] { return canHandleScroll; },
                                           .isEventInsidePanel = [this] { return inside; }}};

    // Sends the deltas as one scroll each and returns after which of them a toggle happened.
    std::vector<int> scroll(const std::vector<ScrollEvent>& events)
    {
        std::vector<int> toggledAfter;
        for (int i = 0; i < int(events.size()); ++i) {
            // A toggle shows up as the model gaining an event during that scroll, so any event
            // counts; SwipeRule checks separately that each one was toggleDetail.
            const auto before = model.events.size();
            scrolls.scrolls.call(events[i]);
            if (model.events.size() > before)
                toggledAfter.push_back(i);
        }
        return toggledAfter;
    }
};

// The flag marks the first event of a gesture; only such an event can arm another toggle.
ScrollEvent began(double deltaX) { return {deltaX, true}; }
ScrollEvent moved(double deltaX) { return {deltaX, false}; }

TEST_F(PanelInteractionControllerTest, SwipeRule)
{
    // A toggle comes once one gesture's summed deltas pass 20 points, leftward from expanded or
    // rightward from expandedDetail, and at most once per gesture. For example, -15, +10, -20 sums
    // to -15, -5, -25, so the toggle follows index 2, while -20 alone does not pass. The fake
    // model applies each toggle, so a second gesture of +25 sees expandedDetail and toggles back.
    const struct {
        const char* name;
        NotchState state;
        bool inside;
        bool canHandleScroll;
        std::vector<ScrollEvent> events;
        std::vector<int> toggledAfter;
    } cases[] = {
        {"-25 toggles once however long it goes on", NotchState::expanded, true, true,
         {began(-10), moved(-15), moved(-30), moved(-30)}, {1}},
        {"-15, +10, -20 toggles on the last", NotchState::expanded, true, true, {began(-15), moved(10), moved(-20)}, {2}},
        {"exactly -20 is not enough", NotchState::expanded, true, true, {began(-20)}, {}},
        {"back from the detail page with more than +20", NotchState::expandedDetail, true, true, {began(25)}, {0}},
        {"the detail page ignores a leftward swipe", NotchState::expandedDetail, true, true, {began(-25)}, {}},
        {"a new gesture toggles back", NotchState::expanded, true, true, {began(-25), began(25)}, {0, 1}},
        {"events without a start never re-arm", NotchState::expanded, true, true, {began(-25), moved(50), moved(50)}, {0}},
        {"idle", NotchState::idle, true, true, {began(-25)}, {}},
        {"hover", NotchState::hover, true, true, {began(-25)}, {}},
        {"onboarding", NotchState::onboarding, true, true, {began(-25)}, {}},
        {"pointer outside the panel", NotchState::expanded, false, true, {began(-25)}, {}},
        {"a menu is open", NotchState::expanded, true, false, {began(-25)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarting the monitor and resetting state per case keeps any gesture from carrying
        // over.
        model.state.set(c.state);
        model.events.clear();
        inside = c.inside;
        canHandleScroll = c.canHandleScroll;
        controller.startScrollMonitor();
        EXPECT_EQ(scroll(c.events), c.toggledAfter);
        for (auto event : model.events)
            EXPECT_EQ(event, NotchPanelEvent::toggleDetail);
        controller.stopScrollMonitor();
    }
}

TEST_F(PanelInteractionControllerTest, WheelEventsBeginAGestureAfterAPause)
{
    // In the 250 ms case, the first notch begins a gesture. The second, 50 ms later, does not
    // begin one, and the sum of -30 toggles after index 1 into expandedDetail. The third begins a
    // new gesture whose +15 and +15 toggle back after index 3; with a 150 ms gap the rightward
    // notches stay in the spent gesture.
    const struct {
        const char* name;
        double gap;
        std::vector<int> toggledAfter;
    } cases[] = {
        {"a 250 ms gap re-arms", 0.25, {1, 3}},
        {"a 150 ms gap does not", 0.15, {1}},
        {"exactly 200 ms re-arms", 0.2, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.state.set(NotchState::expanded);
        model.events.clear();
        ScrollGestureStart start;
        // Two wheel notches to the left, then, after the gap, two to the right: (delay, points).
        const std::pair<double, double> notches[] = {{1, -15}, {0.05, -15}, {c.gap, 15}, {0.05, 15}};
        std::vector<ScrollEvent> events;
        for (const auto& [delay, points] : notches) {
            // The clock runs on across cases, so the leading 1 s makes the first notch begin a
            // gesture every time.
            executor.advance(delay);
            events.push_back({points, start.begins(executor.monotonicNow())});
        }
        controller.startScrollMonitor();
        EXPECT_EQ(scroll(events), c.toggledAfter);
        controller.stopScrollMonitor();
    }
}

TEST_F(PanelInteractionControllerTest, APressIsOutsideUnlessThePointerIsOverThePanel)
{
    // Starting twice must leave one press subscription.
    controller.startClickMonitors();
    controller.startClickMonitors();
    EXPECT_EQ(pointer.presses.size(), 1u) << "started twice, watched once";

    inside = false;
    pointer.press();
    executor.runUntilIdle();
    EXPECT_EQ(outsideClicks, 1);

    inside = true;
    pointer.press();
    executor.runUntilIdle();
    EXPECT_EQ(outsideClicks, 1);

    controller.stopClickMonitors();
    inside = false;
    pointer.press();
    executor.runUntilIdle();
    EXPECT_EQ(outsideClicks, 1) << "stopped";
    EXPECT_EQ(pointer.presses.size(), 0u);

    controller.startClickMonitors();
    pointer.press();
    executor.runUntilIdle();
    EXPECT_EQ(outsideClicks, 2) << "started again after a stop";
}

TEST_F(PanelInteractionControllerTest, ScrollMonitorStartsOnceAndStops)
{
    controller.startScrollMonitor();
    controller.startScrollMonitor();
    EXPECT_EQ(scrolls.scrolls.size(), 1u);
    controller.stopScrollMonitor();
    EXPECT_EQ(scrolls.scrolls.size(), 0u);
    EXPECT_FALSE(controller.scrollMonitorRunning());
}

}  // namespace
