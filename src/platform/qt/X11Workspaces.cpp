#include "X11Workspaces.h"

#include "X11Atoms.h"
#include "X11Connection.h"
#include "X11Windows.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>

namespace zelmor {

namespace {

constexpr std::uint32_t everyWorkspace = 0xFFFFFFFF;
// The source indication of a request from an ordinary application.
constexpr std::uint32_t applicationSource = 1;

bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint)
{
    const auto supported = propertyValues(connection, root, applicationAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), hint) != supported.end();
}

}  // namespace

void showOnEveryWorkspace(QWindow& window)
{
    addWindowStates(xcb_window_t(window.winId()), {applicationAtom("_NET_WM_STATE_STICKY")});
}

void askForEveryWorkspace(QWindow& window)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    const xcb_atom_t desktop = applicationAtom("_NET_WM_DESKTOP");
    if (!connection || !screen || desktop == XCB_ATOM_NONE || window.flags().testFlag(Qt::X11BypassWindowManagerHint)
        || !windowManagerSupports(connection, screen->root, desktop))
        return;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window.winId());
    request.type = desktop;
    request.data.data32[0] = everyWorkspace;
    request.data.data32[1] = applicationSource;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

}  // namespace zelmor
