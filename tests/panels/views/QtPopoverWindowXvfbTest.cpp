// The tray's popover on a real X server (Xvfb). No window manager runs: where one is needed, the
// test plays its part on a connection of its own, writing what it supports on the root window,
// reading the requests sent there and handing the focus as it decides.
#include "panels/views/QtPopoverWindow.h"

#include "async/ManualExecutor.h"
#include "platform/qt/X11Atoms.h"
#include "support/ProcessEventsUntil.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace zelmor {
namespace {

using testing::processEventsUntil;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A client of the X server with a connection of its own: another application, or the window
// manager's side of the protocol.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // After a round trip: the server may drop requests still waiting when a connection closes.
    ~OtherClient()
    {
        inputFocus();
        xcb_disconnect(connection_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    xcb_window_t inputFocus() const
    {
        const Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr), &std::free);
        return reply ? reply->focus : XCB_NONE;
    }
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name) const
    {
        return propertyValues(connection_, window, name);
    }
    xcb_atom_t atom(std::string_view name) const { return internAtom(connection_, name); }
    // Types the key that carries `keysym` in the server's keyboard mapping, as a hand does (XTest).
    void type(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
        const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count),
                                           nullptr),
            &std::free);
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        std::uint8_t code = 0;
        for (int i = 0; i < length && !code; ++i)
            if (keysyms[i] == keysym)
                code = std::uint8_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
        for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
            xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection_);
    }
    xcb_connection_t* connection() const { return connection_; }
    // Moves a window as a window manager does.
    void move(xcb_window_t window, QPoint place)
    {
        const std::uint32_t position[] = {std::uint32_t(place.x()), std::uint32_t(place.y())};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        xcb_flush(connection_);
    }
    // The server's time now: what it reports of a property change on a window of this client.
    std::optional<xcb_timestamp_t> serverTime()
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection_);
        std::optional<xcb_timestamp_t> time;
        processEventsUntil([&] {
            while (!time) {
                const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_), &std::free);
                if (!event)
                    return false;
                if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                    time = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
            }
            return true;
        });
        xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
        return time;
    }

protected:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

// Another application's window that can take the keyboard.
class ForeignWindow : public OtherClient {
public:
    ForeignWindow()
    {
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 600, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    void takeKeyboard() { focus(window_); }

private:
    xcb_window_t window_ = XCB_NONE;
};

// The window manager's side of activation: it announces that it takes _NET_ACTIVE_WINDOW
// requests and reads those sent to the root window.
class ActivatingWindowManager : public OtherClient {
public:
    struct Request {
        xcb_window_t window;
        std::uint32_t source;  // 1: an application, 2: the user's direct action
        xcb_timestamp_t time;  // the requester's, or 0 (XCB_CURRENT_TIME) from a client that tells none
    };

    ActivatingWindowManager()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t supported = atom("_NET_ACTIVE_WINDOW");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1,
                            &supported);
        xcb_flush(connection_);
    }
    ~ActivatingWindowManager()
    {
        xcb_delete_property(connection_, root_, atom("_NET_SUPPORTED"));
    }

    // The next activation request, within the usual wait.
    std::optional<Request> nextRequest()
    {
        std::optional<Request> request;
        processEventsUntil([&] {
            while (!request) {
                const Reply<xcb_generic_event_t> event(xcb_poll_for_event(connection_), &std::free);
                if (!event)
                    return false;
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && message->type == atom("_NET_ACTIVE_WINDOW"))
                    request = Request{message->window, message->data.data32[0], message->data.data32[1]};
            }
            return true;
        });
        return request;
    }
};

// Qt caches the session's kind nowhere, the popover when it is made.
class XWaylandSession {
public:
    XWaylandSession() { qputenv("XDG_SESSION_TYPE", "wayland"); }
    ~XWaylandSession() { qunsetenv("XDG_SESSION_TYPE"); }
};

Rect topRightAnchor()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {double(area.right() - 40), double(area.top()), 24, 24};
}

bool isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Under XWayland a click on a Wayland window reaches no X client: the popover's only news of it is
// the keyboard going elsewhere, so it must hold the keyboard. It shows in answer to a click that the
// tray host received, and KWin refuses an application's own request with its stale time.
TEST(QtPopoverWindowXvfbTest, UnderXWaylandItAsksToBeActivatedForTheUserAndReportsTheKeyboardGoingElsewhere)
{
    ActivatingWindowManager windowManager;
    ForeignWindow other;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int losses = 0;
    popover.onFocusLost = [&] { ++losses; };

    popover.show(topRightAnchor());
    const auto request = windowManager.nextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, xcb_window_t(popover.winId()));
    EXPECT_EQ(request->source, 2u);

    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    windowManager.focus(request->window);
    ASSERT_TRUE(processEventsUntil(isApplicationActive));
    EXPECT_EQ(losses, 0);
    other.takeKeyboard();
    EXPECT_TRUE(processEventsUntil([&] { return losses == 1; }));
}

// A request without the server's time is a buggy client's for mutter, marco and muffin, which log
// it at each; a stale one may be older than a focus change since, and the window manager's own
// request for the focus then refused.
TEST(QtPopoverWindowXvfbTest, ItsActivationRequestCarriesTheServersTimeOfItsShowing)
{
    ActivatingWindowManager windowManager;
    const XWaylandSession session;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    const auto before = windowManager.serverTime();
    ASSERT_TRUE(before);

    popover.show(topRightAnchor());
    const auto request = windowManager.nextRequest();
    ASSERT_TRUE(request);
    EXPECT_NE(request->time, xcb_timestamp_t(XCB_CURRENT_TIME));
    EXPECT_GE(request->time, *before);
    const auto after = windowManager.serverTime();
    ASSERT_TRUE(after);
    EXPECT_LE(request->time, *after);
}

// GNOME Shell logs a window transient for one it does not manage (Qt's unmapped group leader) as
// invalid, at every show.
TEST(QtPopoverWindowXvfbTest, ItIsAUtilityWindowTransientForNone)
{
    const OtherClient reader;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const auto window = xcb_window_t(popover.winId());
    EXPECT_EQ(reader.property(window, XCB_ATOM_WM_TRANSIENT_FOR), std::vector<std::uint32_t>{});
    const auto types = reader.property(window, reader.atom("_NET_WM_WINDOW_TYPE"));
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), reader.atom("_NET_WM_WINDOW_TYPE_UTILITY"));
}

// Onboarding's field wants the keyboard wherever the popover shows; a bare X server has no window
// manager to ask.
TEST(QtPopoverWindowXvfbTest, WithoutAWindowManagerActivatingItSetsTheKeyboardFocusOnIt)
{
    const OtherClient reader;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    popover.activate();
    EXPECT_TRUE(processEventsUntil([&] { return reader.inputFocus() == xcb_window_t(popover.winId()); }));
    popover.close();
}

// Escape typed in the popover holding the keyboard: its owner closes it.
TEST(QtPopoverWindowXvfbTest, EscapeTypedWhileItHoldsTheKeyboardIsReported)
{
    OtherClient hands;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    int escapes = 0;
    popover.onEscape = [&] { ++escapes; };
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    popover.activate();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == popover.windowHandle(); }));

    hands.type(0x61);    // a
    hands.type(0xff1b);  // Escape
    EXPECT_TRUE(processEventsUntil([&] { return escapes == 1; }));
    popover.close();
}

// A window manager may place the window by rules of its own as it maps it (awesome puts it at the
// work area's corner when its frame would overlap its bar), and honours a move asked of it then.
TEST(QtPopoverWindowXvfbTest, PlacedElsewhereAsItShowsItAsksForItsPlaceAgain)
{
    OtherClient windowManager;
    ManualExecutor executor(0);
    QtPopoverWindow popover(executor);
    const auto placeOnServer = [&] {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(windowManager.connection(), xcb_get_geometry(windowManager.connection(), popover.winId()),
                                   nullptr),
            &std::free);
        return geometry ? QPoint(geometry->x, geometry->y) : QPoint(-1, -1);
    };
    popover.show(topRightAnchor());
    ASSERT_TRUE(processEventsUntil([&] { return popover.windowHandle()->isExposed(); }));
    const QPoint asked = popover.pos();
    ASSERT_EQ(placeOnServer(), asked);

    windowManager.move(xcb_window_t(popover.winId()), QPoint(1, 22));
    EXPECT_TRUE(processEventsUntil([&] { return placeOnServer() == asked && popover.pos() == asked; }))
        << placeOnServer().x() << "," << placeOnServer().y();
    popover.close();
}

}  // namespace
}  // namespace zelmor
