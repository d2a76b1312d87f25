#include "X11Activation.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace zelmor {

namespace {

// The source indication of a request that stands for the user's own action.
constexpr std::uint32_t userActionSource = 2;

// The root window of the window's screen when a window manager announces that it takes
// _NET_ACTIVE_WINDOW requests there (it lists the atom in the root's _NET_SUPPORTED).
std::optional<xcb_window_t> activationRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t request)
{
    const X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    const auto supported =
        propertyValues(connection, geometry->root, applicationAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;
    return geometry->root;
}

}  // namespace

void activateForUser(QWindow& window)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_atom_t request = applicationAtom("_NET_ACTIVE_WINDOW");
    const auto id = xcb_window_t(window.winId());
    const std::optional<xcb_window_t> root =
        connection && request != XCB_ATOM_NONE ? activationRoot(connection, id, request) : std::nullopt;
    if (!root) {
        window.requestActivate();
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = request;
    event.data.data32[0] = userActionSource;
    event.data.data32[1] = XCB_CURRENT_TIME;  // the window manager's own time of the request
    event.data.data32[2] = XCB_NONE;          // the requester's active window: none
    xcb_send_event(connection, 0, *root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

}  // namespace zelmor
