#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <optional>
#include <span>

namespace zelmor {

// What tells where a click on a tray item was.
struct TrayClick {
    // The point the tray host handed over; none where it told none ((0, 0)).
    std::optional<Point> handed;
    // The pointer at the click where the X server saw it there: on plain X11 the user has just
    // clicked the icon; under XWayland it is where the pointer last crossed an X window.
    std::optional<Point> pointer;
};

// How far from the pointer, or from a bar's strip, a host's point may lie and still be its
// icon's: a large icon with its bar's padding.
inline constexpr double trayIconReach = 64;

// The point the item's popover goes by, or none where nothing tells it. Hosts hand over the
// icon's point (a corner, its middle or the click's), but not all of them: MATE's tells x 0 and
// its panel's height wherever the icon is. With the pointer, the host's point counts within
// `trayIconReach` of it, else the pointer does. Without it, the host's point counts where it lies
// on a screen in a bar's strip or within reach of one (anywhere on a screen without bars).
// Screens' frames and work areas in the same global pixels as the points.
std::optional<Point> trayClickPoint(const TrayClick& click, std::span<const ScreenDescription> screens);

}  // namespace zelmor
