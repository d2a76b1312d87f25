#pragma once

#include "X11Struts.h"

#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zelmor {

// What the desktop tells of the room it leaves to windows, in device pixels on the X screen, for
// the current desktop: the rectangles it publishes per monitor (_GTK_WORKAREAS_D<n>: GNOME Shell,
// mutter, MATE), the one it publishes over all monitors (_NET_WORKAREA: every EWMH window manager
// but i3, awesome and herbstluftwm), and the edges the shown bars reserve. Which desktop is
// current is no part of it: a switch between desktops alike changes nothing here.
struct X11WorkAreaFacts {
    std::vector<QRect> perMonitor;
    std::optional<QRect> published;
    std::vector<X11Strut> struts;
    QSize screen;  // the X screen's, from whose edges the struts count

    bool operator==(const X11WorkAreaFacts&) const = default;
};

// The work area of `monitor` (its rectangle on the X screen), one of `monitors`: the rectangle
// published for it where there is one; with one monitor the one published over all; else, where
// no bar reserves an edge, the one published over all within it; less, in each case, what the
// shown bars' struts reserve of it (a window manager may publish before a moved bar tells its new
// edge, and not again after). The whole monitor where nothing is told of it or what is told
// leaves nothing of it.
QRect x11MonitorWorkArea(const QRect& monitor, int monitors, const X11WorkAreaFacts& facts);

// What `struts` leave of `monitor`. A strut counts from its edge of the X screen, so a bar at the
// top of the lower of two stacked monitors reserves the upper one whole: a strut that would leave
// nothing of a monitor is another monitor's.
QRect x11AreaLeftByStruts(const QRect& monitor, const std::vector<X11Strut>& struts, QSize screen);

// The work areas a window manager publishes for its current desktop, and where they are.
struct X11PublishedWorkAreas {
    X11WorkAreaFacts areas;  // the struts and the screen's size left empty
    std::uint32_t desktop = 0;                 // the current one (_NET_CURRENT_DESKTOP)
    xcb_atom_t perMonitorName = XCB_ATOM_NONE;  // its _GTK_WORKAREAS_D<n>, where they are kept
};

// What the window manager publishes on `root`, each kind only where it says it keeps it
// (_NET_SUPPORTED), as GTK reads them: one left behind by an earlier window manager tells nothing.
// Three round trips at most, on the application's connection.
X11PublishedWorkAreas readX11PublishedWorkAreas(xcb_connection_t* connection, xcb_window_t root);

// The facts as they are now on the application's X server (the bars found as findX11Bars finds
// them, the screen's size left empty): what a watch would know, for one look without one. None off
// X11.
std::optional<X11WorkAreaFacts> readX11WorkAreaFacts();

}  // namespace zelmor
