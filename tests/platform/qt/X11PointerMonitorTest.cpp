// The XInput pointer monitor on a real X server (run on a display of its own).
#include "platform/qt/QtExecutor.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11PointerMonitor.h"
#include "support/ProcessEventsUntil.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zelmor;

namespace {

// The two XI event mask bits that selectedRawEvents keeps; the cases compare its result against
// them.
constexpr std::uint32_t rawMotion = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
constexpr std::uint32_t rawPress = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;

using zelmor::testing::processEventsUntil;

class X11PointerMonitorTest : public ::testing::Test {
protected:
    // create gives null when the server lacks XInput 2.2, and each case then stops here.
    void SetUp() override { ASSERT_TRUE(monitor) << "XInput 2.2 on the X server"; }

    // The raw events the server delivers to this client (Qt's connection, which the monitor shares)
    // from the root window, for all master devices.
    std::uint32_t selectedRawEvents() const
    {
        // The server answers with this client's own selections on the root window, that is, those
        // of the shared connection.
        auto* reply = xcb_input_xi_get_selected_events_reply(
            connection, xcb_input_xi_get_selected_events(connection, root), nullptr);
        std::uint32_t bits = 0;
        // A failed query reads as nothing selected.
        if (!reply)
            return bits;
        for (auto masks = xcb_input_xi_get_selected_events_masks_iterator(reply); masks.rem;
             xcb_input_event_mask_next(&masks))
            if (masks.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER && masks.data->mask_len > 0)
                bits |= xcb_input_event_mask_mask(masks.data)[0] & (rawMotion | rawPress);
        // xcb allocates the reply with malloc, so it is released with free.
        std::free(reply);
        return bits;
    }

    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0)
    {
        // XTest moves to absolute coordinates relative to the root window given. Button events
        // take no window, and their detail is the button number.
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                            std::int16_t(x), std::int16_t(y), 0);
        xcb_flush(connection);
    }

    // The monitor's own connection, so the selections read back are the ones the monitor made.
    xcb_connection_t* connection = applicationX11Connection();
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QtExecutor executor;
    // Created fresh for each case over this executor, and null when XInput 2.2 is missing.
    std::unique_ptr<X11PointerMonitor> monitor = X11PointerMonitor::create(executor);
};

TEST_F(X11PointerMonitorTest, SelectsNoRawEventWhileNobodyObserves)
{
    EXPECT_EQ(selectedRawEvents(), 0u) << "moves and clicks elsewhere would wake the application";
}

struct ObservedKinds {
    const char* name;
    bool moves;
    bool presses;
    std::uint32_t selected;
};

class X11PointerMonitorSelectionTest : public X11PointerMonitorTest,
                                       public ::testing::WithParamInterface<ObservedKinds> {};

TEST_P(X11PointerMonitorSelectionTest, SelectsWhatIsObservedAndNothingOnceTheSubscriptionsEnd)
{
    // Each subscription ends when it is destroyed.
    std::vector<Subscription> subscriptions;
    if (GetParam().moves)
        subscriptions.push_back(monitor->observeMoves([] {}));
    if (GetParam().presses)
        subscriptions.push_back(monitor->observePresses([] {}));
    EXPECT_EQ(selectedRawEvents(), GetParam().selected);

    // Ending every subscription must drop the selection back to zero.
    subscriptions.clear();
    EXPECT_EQ(selectedRawEvents(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, X11PointerMonitorSelectionTest,
                         ::testing::Values(ObservedKinds{"Moves", true, false, rawMotion},
                                           ObservedKinds{"Presses", false, true, rawPress},
                                           ObservedKinds{"Both", true, true, rawMotion | rawPress}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11PointerMonitorTest, TwoMoveListenersKeepMotionSelectedUntilTheLastOneEnds)
{
    auto first = monitor->observeMoves([] {});
    auto second = monitor->observeMoves([] {});
    // One move listener remains, so motion stays selected.
    first.reset();
    EXPECT_EQ(selectedRawEvents(), rawMotion);
    second.reset();
    EXPECT_EQ(selectedRawEvents(), 0u);
}

TEST_F(X11PointerMonitorTest, ObservedMovesAndClicksArrive)
{
    int moves = 0;
    int presses = 0;
    auto movesSubscription = monitor->observeMoves([&] { ++moves; });
    auto pressesSubscription = monitor->observePresses([&] { ++presses; });

    fake(XCB_MOTION_NOTIFY, 0, 300, 200);
    EXPECT_TRUE(processEventsUntil([&] { return moves > 0; }));
    // The button is released again so that it is not left held after the case.
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(processEventsUntil([&] { return presses > 0; }));
}

TEST_F(X11PointerMonitorTest, ASubscriptionOutlivingTheMonitorEndsQuietly)
{
    auto subscription = monitor->observeMoves([] {});
    // The monitor goes first, with a subscription still alive. Nothing may be selected afterwards,
    // and ending the subscription later must select nothing either.
    monitor.reset();
    EXPECT_EQ(selectedRawEvents(), 0u);
    subscription.reset();
    EXPECT_EQ(selectedRawEvents(), 0u);
}

}  // namespace

int main(int argc, char** argv)
{
    // Made before any test runs, since the fixture's initializers take Qt's X connection, which
    // needs the application to exist.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
