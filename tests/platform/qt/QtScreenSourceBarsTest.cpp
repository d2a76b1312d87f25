// The screens' work area under bars that reserve an edge where the window manager publishes none
// (as i3, awesome and herbstluftwm do), on a private Xvfb: a window manager of the test's own,
// bars and other applications' windows on connections of their own.
#include "async/ManualExecutor.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Windows.h"
#include "support/ProcessEventsUntil.h"
#include "support/X11TestClients.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

using namespace zelmor;
using zelmor::testing::FramingWindowManager;
using zelmor::testing::OtherClient;
using zelmor::testing::processEventsUntil;

namespace {

// A dock across the top of the screen reserving its top edge, as i3bar and tint2 are: it quits
// when it goes.
class Bar : public OtherClient {
public:
    Bar(int reserved, bool bypassesWindowManager)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t bypasses = bypassesWindowManager;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1280, std::uint16_t(reserved), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, &bypasses);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                            1, &dock);
        reserveTop(reserved);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    void reserveTop(int height)
    {
        write("_NET_WM_STRUT_PARTIAL", {0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    }
    void showOnEveryDesktop() { write("_NET_WM_DESKTOP", {0xffffffff}); }
    bool isShown() const { return isViewable(connection_, window_); }

private:
    void write(const char* property, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atom(property), XCB_ATOM_CARDINAL, 32,
                            std::uint32_t(values.size()), values.data());
        xcb_flush(connection_);
    }

    xcb_window_t window_ = xcb_generate_id(connection_);
};

// Another application's window: it comes, moves and goes.
class PassingWindow : public OtherClient {
public:
    PassingWindow()
    {
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    bool isShown() const { return isViewable(connection_, window_); }
    void moveAndClose()
    {
        move(window_, QPoint(100, 100));
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

private:
    xcb_window_t window_ = xcb_generate_id(connection_);
};

// Tells when the application's connection has seen every event of the root window's children
// reported before now: a property written on the root window by the client that made them comes
// back behind them.
class EventsSeen final : public QAbstractNativeEventFilter {
public:
    EventsSeen() { qGuiApp->installNativeEventFilter(this); }
    ~EventsSeen() override { qGuiApp->removeNativeEventFilter(this); }

    bool after(OtherClient& client)
    {
        xcb_connection_t* connection = client.connection();
        mark_ = client.atom("_ZELMOR_TEST_MARK");
        seen_ = false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, mark_, XCB_ATOM_STRING, 8, 1, "1");
        xcb_flush(connection);
        return processEventsUntil([&] { return seen_; });
    }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == mark_)
            seen_ = true;
        return false;
    }

    xcb_atom_t mark_ = XCB_ATOM_NONE;
    bool seen_ = false;
};

class QtScreenSourceBarsTest : public ::testing::Test {
protected:
    // The screen source, made now, noting the work area's top each time it announces a change.
    void makeSource()
    {
        source.emplace(executor);
        subscription = source->observeChanges([this] { announcedTops.push_back(workAreaTop()); });
    }
    int workAreaTop() const { return int(source->mainScreen()->workArea.value().y); }
    bool announces(size_t count)
    {
        return processEventsUntil([&] {
            executor.runUntilIdle();
            return announcedTops.size() >= count;
        });
    }
    bool shown(const Bar& bar)
    {
        return processEventsUntil([&] { return bar.isShown(); });
    }

    int argc = 0;
    QGuiApplication app{argc, nullptr};
    FramingWindowManager windowManager;
    ManualExecutor executor;
    std::optional<QtScreenSource> source;
    Subscription subscription;
    std::vector<int> announcedTops;
};

TEST_F(QtScreenSourceBarsTest, ABarInAFrameOfTheWindowManagersHoldsTheWorkAreaBelowIt)
{
    Bar bar(32, false);
    ASSERT_TRUE(shown(bar));
    makeSource();
    EXPECT_EQ(source->mainScreen()->workArea, (Rect{0, 32, 1280, 768}));
}

TEST_F(QtScreenSourceBarsTest, AWorkAreaPublishedLaterTakesOverFromTheBarsAndGivesBackWhenWithdrawn)
{
    Bar bar(32, false);
    ASSERT_TRUE(shown(bar));
    makeSource();
    xcb_connection_t* manager = windowManager.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
    const std::uint32_t wholeScreen[] = {0, 0, 1280, 800};
    xcb_change_property(manager, XCB_PROP_MODE_REPLACE, root, windowManager.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                        32, 4, wholeScreen);
    xcb_flush(manager);
    ASSERT_TRUE(announces(1));
    xcb_delete_property(manager, root, windowManager.atom("_NET_WORKAREA"));
    xcb_flush(manager);
    ASSERT_TRUE(announces(2));
    EXPECT_EQ(announcedTops, (std::vector<int>{0, 32}));
}

class LateBarTest : public QtScreenSourceBarsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LateBarTest, TheWorkAreaFollowsABarThatComesReservesMoreAndQuitsAndNothingElse)
{
    makeSource();
    EventsSeen seen;
    PassingWindow other;
    ASSERT_TRUE(processEventsUntil([&] { return other.isShown(); }));
    other.moveAndClose();
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_TRUE(announcedTops.empty());

    auto bar = std::make_unique<Bar>(32, GetParam());
    ASSERT_TRUE(announces(1));
    bar->reserveTop(48);
    ASSERT_TRUE(announces(2));
    bar->showOnEveryDesktop();
    bar->reserveTop(48);
    bar.reset();
    ASSERT_TRUE(announces(3));
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_EQ(announcedTops, (std::vector<int>{32, 48, 0})) << "one report per change";
}

INSTANTIATE_TEST_SUITE_P(Bars, LateBarTest, ::testing::Values(false, true), [](const auto& bar) {
    return bar.param ? "BypassingTheWindowManager" : "InAFrameOfTheWindowManagers";
});

}  // namespace
