/*
 * Puts a window on every workspace: before mapping by marking it sticky, after mapping by a
 * _NET_WM_DESKTOP request to the root window, sent only where the window manager lists that atom
 * as supported.
 */
#include "X11Workspaces.h"

#include "X11Atoms.h"
#include "X11Connection.h"
#include "X11Windows.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>

namespace zelmor {

namespace {

constexpr std::uint32_t everyWorkspace = 0xFFFFFFFF;
// The source indication of a request from an ordinary application.
constexpr std::uint32_t applicationSource = 1;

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
    // Gives up off X11, without the atom, or for a window that bypasses the window manager, which
    // would never take the request.
    if (!connection || !screen || desktop == XCB_ATOM_NONE || window.flags().testFlag(Qt::X11BypassWindowManagerHint)
        || !windowManagerSupports(connection, screen->root, desktop))
        return;
    sendWindowManagerRequest(connection, screen->root, xcb_window_t(window.winId()), desktop,
                             {everyWorkspace, applicationSource});
    xcb_flush(connection);
}

}  // namespace zelmor
