#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zelmor {

// The edges a window reserves of the X screen, in device pixels: _NET_WM_STRUT_PARTIAL's values
// (the four widths, then each edge's first and last pixel along it), or the older _NET_WM_STRUT's
// four widths over whole edges.
struct X11Strut {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    std::uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    std::uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    bool operator==(const X11Strut&) const = default;
};

// A window that reserves edges of the screen, or a dock (which may reserve them later).
struct X11Bar {
    xcb_window_t window = XCB_NONE;
    xcb_window_t top = XCB_NONE;  // the root window's child that holds it: itself, or a window manager's frame
    bool shown = false;           // mapped, and its ancestors too
    std::optional<X11Strut> strut;
    std::uint32_t eventMask = 0;  // the events this client has selected on it
};

// The bars where window managers keep them: the root window's children (bars that bypass the
// window manager, and frames) and, below the mapped ones, the windows they hold down to the window
// manager's clients (i3 frames its bar and lists docks nowhere). One round trip per level, three
// levels at most, however many windows there are; a window gone meanwhile is skipped. On the
// application's connection (its atoms are kept), as the two below.
std::vector<X11Bar> findX11Bars(xcb_connection_t* connection, xcb_window_t root);

// The same below one child of the root window (`top` itself included), as when it is mapped.
std::vector<X11Bar> findX11BarsIn(xcb_connection_t* connection, xcb_window_t top);

// The bars among `windows` as they are now, each taken for its own top; those gone or no bar are
// left out. One round trip.
std::vector<X11Bar> readX11Bars(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows);

}  // namespace zelmor
