#pragma once

#include "platform/desktop/ScreenDescription.h"

namespace zelmor {

// Where a tray item most likely sits when its host tells nothing of it: at the far end of the bar
// that takes the most room from the screen (the work area's widest margin), the right end of a
// top or bottom bar, the bottom end of a side bar; a top bar wins a tie, and without any bar the
// screen's top right corner counts. A point (empty rectangle) on the work area's edge beside the
// bar, in the screen's coordinates.
Rect trayCorner(const Rect& screen, const Rect& workArea);

}  // namespace zelmor
