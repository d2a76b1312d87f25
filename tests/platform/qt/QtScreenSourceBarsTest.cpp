// The screens' work area under bars that reserve an edge where the window manager publishes none
// (as i3, awesome and herbstluftwm do), on a private Xvfb: a window manager of the test's own,
// bars and other applications' windows on connections of their own.
#include "async/ManualExecutor.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/X11Atoms.h"
#include "support/ProcessEventsUntil.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace zelmor;
using zelmor::testing::processEventsUntil;

namespace {

// A client of the X server of its own: a bar, another application, a window manager.
class Client {
public:
    Client() : connection_(xcb_connect(nullptr, nullptr)), screen_(xcb_setup_roots_iterator(xcb_get_setup(connection_)).data) {}
    ~Client() { xcb_disconnect(connection_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_atom_t atom(const char* name) const { return internAtom(connection_, name); }

    void setCardinals(xcb_window_t window, const char* property, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32,
                            std::uint32_t(values.size()), values.data());
        xcb_flush(connection_);
    }

    // A window at the top left, mapped (a window manager may frame it first).
    xcb_window_t makeWindow(int width, int height, bool bypassesWindowManager,
                            const std::function<void(xcb_window_t)>& beforeShowing = {})
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t bypasses = bypassesWindowManager;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), 0, 0, std::uint16_t(width),
                          std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, &bypasses);
        if (beforeShowing)
            beforeShowing(window);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        return window;
    }

    bool isViewable(xcb_window_t window) const
    {
        auto* attributes = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

private:
    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
};

// A window manager that frames every window it is asked to map, as i3 frames its bar, and lists
// none in _NET_CLIENT_LIST; served by the test's event loop. A frame goes with its window.
class FramingWindowManager {
public:
    FramingWindowManager()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(client_.connection(), client_.root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(client_.connection());
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { serve(); });
    }

    Client& client() { return client_; }

private:
    void serve()
    {
        xcb_connection_t* connection = client_.connection();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_REQUEST)
                frame(reinterpret_cast<xcb_map_request_event_t*>(event)->window);
            else if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
                xcb_destroy_window(connection, reinterpret_cast<xcb_destroy_notify_event_t*>(event)->event);
            std::free(event);
        }
        xcb_flush(connection);
    }
    void frame(xcb_window_t window)
    {
        xcb_connection_t* connection = client_.connection();
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry)
            return;
        const xcb_window_t frame = xcb_generate_id(connection);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, frame, client_.root(), geometry->x, geometry->y,
                          geometry->width, geometry->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        std::free(geometry);
        xcb_change_save_set(connection, XCB_SET_MODE_INSERT, window);
        xcb_reparent_window(connection, window, frame, 0, 0);
        xcb_map_window(connection, window);
        xcb_map_window(connection, frame);
    }

    Client client_;
    QSocketNotifier notifier_{xcb_get_file_descriptor(client_.connection()), QSocketNotifier::Read};
};

// A dock across the top of the screen reserving its top edge, as i3bar and tint2 are, on a
// connection of its own: it quits when it goes.
class Bar {
public:
    Bar(int reserved, bool bypassesWindowManager)
        : window_(client_.makeWindow(1280, reserved, bypassesWindowManager, [&](xcb_window_t window) {
              const std::uint32_t dock = client_.atom("_NET_WM_WINDOW_TYPE_DOCK");
              xcb_change_property(client_.connection(), XCB_PROP_MODE_REPLACE, window, client_.atom("_NET_WM_WINDOW_TYPE"),
                                  XCB_ATOM_ATOM, 32, 1, &dock);
              reserveTop(window, reserved);
          }))
    {
    }

    void reserveTop(int height) { reserveTop(window_, height); }
    void rename() { client_.setCardinals(window_, "_NET_WM_DESKTOP", {0xffffffff}); }
    bool isShown() const { return client_.isViewable(window_); }

private:
    void reserveTop(xcb_window_t window, int height)
    {
        client_.setCardinals(window, "_NET_WM_STRUT_PARTIAL", {0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, 0, 1279, 0, 0});
    }

    Client client_;
    xcb_window_t window_;
};

// Tells when the application's connection has seen every event of the root window's children
// reported before now: a property written on the root window by the client that made them comes
// back behind them.
class EventsSeen final : public QAbstractNativeEventFilter {
public:
    EventsSeen() { qGuiApp->installNativeEventFilter(this); }
    ~EventsSeen() override { qGuiApp->removeNativeEventFilter(this); }

    bool after(Client& client)
    {
        mark_ = client.atom("_ZELMOR_TEST_MARK");
        seen_ = false;
        client.setCardinals(client.root(), "_ZELMOR_TEST_MARK", {1});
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
    Client& manager = windowManager.client();
    manager.setCardinals(manager.root(), "_NET_WORKAREA", {0, 0, 1280, 800});
    ASSERT_TRUE(announces(1));
    xcb_delete_property(manager.connection(), manager.root(), manager.atom("_NET_WORKAREA"));
    xcb_flush(manager.connection());
    ASSERT_TRUE(announces(2));
    EXPECT_EQ(announcedTops, (std::vector<int>{0, 32}));
}

class LateBarTest : public QtScreenSourceBarsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LateBarTest, TheWorkAreaFollowsABarThatComesReservesMoreAndQuitsAndNothingElse)
{
    makeSource();
    EventsSeen seen;
    Client other;  // another application: its window comes, moves and goes
    const xcb_window_t window = other.makeWindow(400, 300, false);
    ASSERT_TRUE(processEventsUntil([&] { return other.isViewable(window); }));
    const std::uint32_t place[] = {100, 100};
    xcb_configure_window(other.connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    xcb_destroy_window(other.connection(), window);
    ASSERT_TRUE(seen.after(other));
    executor.runUntilIdle();
    EXPECT_TRUE(announcedTops.empty());

    auto bar = std::make_unique<Bar>(32, GetParam());
    ASSERT_TRUE(announces(1));
    bar->reserveTop(48);
    ASSERT_TRUE(announces(2));
    bar->rename();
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
