#pragma once

#include <QRect>

#include <optional>

class QWindow;

namespace zelmor {

// Where a shown window really is on its X screen (logical pixels, as Qt's screen space): its own
// rectangle, and the outer bounds of the frame a window manager put around it (its top-level
// ancestor with that one's border; the window's own rectangle where nothing frames it).
struct X11WindowPlacement {
    QRect window;
    QRect frame;
};

// Asks the X server (a few round trips). None for a window that is not shown, or off X11.
std::optional<X11WindowPlacement> x11WindowPlacement(QWindow& window);

}  // namespace zelmor
