#pragma once

class QWindow;

namespace zelmor {

// Asks the window manager to show a window that is not mapped yet on every workspace: marks it
// _NET_WM_STATE_STICKY, read when it takes the window on (xfwm4 takes _NET_WM_DESKTOP 0xFFFFFFFF
// for the last workspace where a window has no window menu). Does nothing off X11.
void showOnEveryWorkspace(QWindow& window);

}  // namespace zelmor
