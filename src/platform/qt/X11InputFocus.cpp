#include "X11InputFocus.h"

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

}  // namespace

bool X11InputFocus::take(QWindow& window, Timestamp time)
{
    return setFocus(xcb_window_t(window.winId()), time);
}

bool X11InputFocus::followPointer(Timestamp time)
{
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

void X11InputFocus::giveBack()
{
    xcb_connection_t* connection = applicationX11Connection();
    const std::optional<xcb_window_t> previous = previous_;
    previous_.reset();
    if (!connection || !previous || focusedWindow(connection) != taken_)
        return;
    const xcb_window_t back = canTakeFocus(connection, *previous) ? *previous : XCB_INPUT_FOCUS_POINTER_ROOT;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, back, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

}  // namespace zelmor
