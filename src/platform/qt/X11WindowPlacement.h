#pragma once

#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

class QWindow;

namespace zelmor {

// A frame a window manager put around a window: one of its ancestors below the root window, with
// the window's place from the frame's inner corner and the frame's outer size, border included
// (device pixels).
struct X11Frame {
    xcb_window_t id;
    QPoint windowOffset;
    QSize outerSize;
    int border;
};

// The window's frames, innermost first (none for a window directly under the root window); none
// at all when the server could not answer for one of them (a window gone meanwhile).
std::optional<std::vector<X11Frame>> x11Frames(xcb_connection_t* connection, xcb_window_t window);

// Where a shown window really is on its X screen (logical pixels, as Qt's screen space): its own
// rectangle, and the outer bounds of the frame a window manager put around it (its top-level
// ancestor with that one's border; the window's own rectangle where nothing frames it), with the
// frames themselves.
struct X11WindowPlacement {
    QRect window;
    QRect frame;
    std::vector<X11Frame> frames;
};

// Asks the X server (a few round trips). None for a window that is not shown, or off X11.
std::optional<X11WindowPlacement> x11WindowPlacement(QWindow& window);

}  // namespace zelmor
