#pragma once

#include "X11WindowPlacement.h"

#include <vector>

class QRect;
class QWindow;

namespace zelmor {

// Whether a compositing manager draws the windows of the application's X screen (someone owns
// the screen's _NET_WM_CM_S<n> selection). Without one, X11 shows transparent pixels black.
// True off X11: other window systems always composite.
bool isCompositingManagerRunning();

// Whether the application's X server is a Wayland compositor's XWayland: it runs on xcb, and the
// session's environment says so or the server itself does (a login's environment may lack both
// variables). There the X server sees the pointer only over X windows and may ignore input shapes.
// The server is asked once per connection.
bool isXWaylandSession();
// The same judged from WAYLAND_DISPLAY and XDG_SESSION_TYPE (null when unset) and whether the
// server has the XWAYLAND extension: WAYLAND_DISPLAY set, XDG_SESSION_TYPE=wayland, or the extension.
bool isXWaylandSession(const char* waylandDisplay, const char* sessionType, bool hasXWaylandExtension);

// Lets a window take pointer input wherever it is drawn: its X input shape follows its bounding
// shape (its mask) again. Qt, when a window stops being transparent for input, limits its input
// to the window's rectangle of that moment, and keeps that rectangle when the window grows later.
// Does nothing off X11.
void takeInputWhereShown(QWindow& window);

// Lets a window take pointer input only within `area` (window pixels), clicks elsewhere passing
// to the windows below. False, and nothing done, off X11.
bool takeInputOnlyIn(QWindow& window, const QRect& area);

// Makes every frame a window manager put around the window (each ancestor below the root window)
// take pointer input exactly where the window does, at the window's place in it. Some window
// managers copy a window's input shape to its frame only when it is mapped (xfwm4), so a window
// that grew later lost the clicks beyond its first size to the windows below. Call it after each
// change of the window's shapes, size or frame. Does nothing for a window directly under the
// root window, or off X11.
void matchFrameInput(QWindow& window);
// The same with the window's frames known (x11Frames).
void matchFrameInput(QWindow& window, const std::vector<X11Frame>& frames);

// Asks the window manager to show a window that is not mapped yet on every workspace: marks it
// _NET_WM_STATE_STICKY, read when it takes the window on (xfwm4 takes _NET_WM_DESKTOP 0xFFFFFFFF
// for the last workspace where a window has no window menu). Does nothing off X11.
void showOnEveryWorkspace(QWindow& window);

}  // namespace zelmor
