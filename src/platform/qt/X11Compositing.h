#pragma once

#include <string>
#include <vector>

class QRect;
class QWindow;

namespace zelmor {

// Whether a compositing manager draws the windows of the application's X screen (someone owns
// the screen's _NET_WM_CM_S<n> selection). Without one, X11 shows transparent pixels black.
// True off X11: other window systems always composite.
bool isCompositingManagerRunning();

// What tells that an X server is a Wayland compositor's XWayland: the session's environment, or
// the server itself, whose environment a login may lack.
struct XWaylandSigns {
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY; null when unset
    const char* sessionType = nullptr;     // XDG_SESSION_TYPE; null when unset
    bool hasXWaylandExtension = false;     // Xwayland 23.1 and later have it
    std::vector<std::string> outputNames;  // the server's RandR outputs; older ones name them XWAYLAND0…

    bool pointToXWayland() const;
};

// Whether the application's X server is a Wayland compositor's XWayland: it runs on xcb and one
// of XWaylandSigns shows it, the output names as Qt's screens have them. There the X server sees
// the pointer only over X windows and may ignore input shapes. The server is asked once per
// connection.
bool isXWaylandSession();

// Lets a window take pointer input wherever it is drawn: its X input shape follows its bounding
// shape (its mask) again. Qt, when a window stops being transparent for input, limits its input
// to the window's rectangle of that moment, and keeps that rectangle when the window grows later.
// Does nothing off X11.
void takeInputWhereShown(QWindow& window);

// Lets a window take pointer input only within `area` (window pixels), clicks elsewhere passing
// to the windows below. False, and nothing done, off X11.
bool takeInputOnlyIn(QWindow& window, const QRect& area);

// Asks the window manager to show a window that is not mapped yet on every workspace: marks it
// _NET_WM_STATE_STICKY, read when it takes the window on (xfwm4 takes _NET_WM_DESKTOP 0xFFFFFFFF
// for the last workspace where a window has no window menu). Does nothing off X11.
void showOnEveryWorkspace(QWindow& window);

}  // namespace zelmor
