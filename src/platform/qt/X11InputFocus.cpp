#include "X11InputFocus.h"

#include "X11Activation.h"
#include "X11Connection.h"
#include "X11Windows.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zelmor {

namespace {

std::optional<xcb_window_t> focusedWindow(xcb_connection_t* connection)
{
    const X11Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->focus;
}

// Whether the focus can be set on `window`: it exists and is shown. None and PointerRoot always can.
bool canTakeFocus(xcb_connection_t* connection, xcb_window_t window)
{
    return window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || isViewable(connection, window);
}

bool isWindow(xcb_window_t focus)
{
    return focus != XCB_NONE && focus != XCB_INPUT_FOCUS_POINTER_ROOT;
}

}  // namespace

bool X11InputFocus::take(QWindow& window, Timestamp time)
{
    takenBy_ = &window;
    return setFocus(xcb_window_t(window.winId()), time);
}

bool X11InputFocus::followPointer(Timestamp time)
{
    takenBy_ = nullptr;
    return setFocus(XCB_INPUT_FOCUS_POINTER_ROOT, time);
}

bool X11InputFocus::setFocus(std::uint32_t focus, Timestamp time)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return false;
    const std::optional<xcb_window_t> current = focusedWindow(connection);
    if (current == focus)
        return true;
    previous_ = current;
    taken_ = focus;
    // Should the window go without giving the focus back, the keyboard follows the pointer again.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, focus, time.value_or(XCB_CURRENT_TIME));
    xcb_flush(connection);
    return true;
}

void X11InputFocus::giveBack(const QWindow* holder)
{
    const std::optional<xcb_window_t> back = restore(holder, std::nullopt);
    // A window manager that activated the holder, or saw the focus go to a window it does not
    // manage, still counts that one as focused: under XWayland it keeps the keyboard there.
    if (back && takenBy_)
        askWindowManagerToActivate(*back, *takenBy_);
}

// Under a window manager that counts the window the user typed in as focused (i3, which never saw
// the dock or the window bypassing it take the focus), a click there changes nothing: the focus
// stayed ours. The focus goes where the window manager counts it: i3 that focused the window the
// pointer entered, with a time older than ours, was refused the focus but counts that window as
// focused, and would follow the focus set elsewhere. One that focuses the clicked window does so
// wholly before our reading, with the server grabbed (the focus is no longer ours), or after our
// setting, which at the press's time leaves its own, made with that time, to take effect.
void X11InputFocus::giveBackOnPressElsewhere(std::uint32_t time)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    if (!connection || !screen || !previous_) {
        previous_.reset();
        return;
    }
    xcb_grab_server(connection);
    const auto active = propertyValues(connection, screen->root, applicationAtom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active.empty() && isWindow(active.front()) && active.front() != taken_ && isViewable(connection, active.front()))
        previous_ = active.front();
    restore(nullptr, time);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}

std::optional<std::uint32_t> X11InputFocus::restore(const QWindow* holder, Timestamp time)
{
    xcb_connection_t* connection = applicationX11Connection();
    const std::optional<xcb_window_t> previous = previous_;
    previous_.reset();
    if (!connection || !previous)
        return std::nullopt;
    const std::optional<xcb_window_t> focus = focusedWindow(connection);
    if (focus != taken_ && (!holder || focus != xcb_window_t(holder->winId())))
        return std::nullopt;
    const xcb_window_t back = canTakeFocus(connection, *previous) ? *previous : XCB_INPUT_FOCUS_POINTER_ROOT;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, back, time.value_or(XCB_CURRENT_TIME));
    xcb_flush(connection);
    if (back != *previous || !isWindow(back))
        return std::nullopt;
    return back;
}

}  // namespace zelmor
