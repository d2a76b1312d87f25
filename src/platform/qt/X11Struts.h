#pragma once

#include <QRect>

#include <optional>

namespace zelmor {

// What the desktop's bars and docks leave of `screen` (a screen's rectangle on the X screen, in
// device pixels) by the edges they reserve (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) on the
// shown windows under the root window and those the window manager lists, where the window
// manager publishes no work area (_NET_WORKAREA): awesome and i3 leave it out, and Qt then takes
// the whole screen. None where a work area is published, where nothing reserves an edge of the
// screen, or off X11. A few round trips per window.
std::optional<QRect> x11WorkAreaFromStruts(const QRect& screen);

}  // namespace zelmor
