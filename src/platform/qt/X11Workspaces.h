#pragma once

class QWindow;

namespace zelmor {

// Asks the window manager to show a window that is not mapped yet on every workspace: marks it
// _NET_WM_STATE_STICKY, read when it takes the window on (xfwm4 takes _NET_WM_DESKTOP 0xFFFFFFFF
// set before the map for the last workspace where a window has no window menu). Does nothing off
// X11.
void showOnEveryWorkspace(QWindow& window);

// Asks the window manager that has mapped a window to keep it on every workspace: a _NET_WM_DESKTOP
// request for all of them, where the window manager lists _NET_WM_DESKTOP as supported. openbox and
// KWin under Wayland honour no sticky state, and a window manager takes such a request only for a
// window it manages already. A round trip. Does nothing for a window that bypasses the window
// manager, nor off X11.
void askForEveryWorkspace(QWindow& window);

}  // namespace zelmor
