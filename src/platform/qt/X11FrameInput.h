#pragma once

#include "X11WindowPlacement.h"

#include <vector>

class QWindow;

namespace zelmor {

// Makes every frame a window manager put around the window (each ancestor below the root window)
// take pointer input exactly where the window does, at the window's place in it. Some window
// managers copy a window's input shape to its frame only when it is mapped (xfwm4), so a window
// that grew later lost the clicks beyond its first size to the windows below. Call it after each
// change of the window's shapes, size or frame. Does nothing for a window directly under the
// root window, or off X11.
void matchFrameInput(QWindow& window);
// The same with the window's frames known (x11Frames).
void matchFrameInput(QWindow& window, const std::vector<X11Frame>& frames);

}  // namespace zelmor
