#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <vector>

namespace zelmor {

// Tells, from where a window manager really puts a window of ours, whether it honours the place and
// size the window asks for. One that honours them may still show a request late or in halves (the
// new place with the old size) while it works through them, so a placement counts against it only
// when it matches none of the requests in flight: a place or a size of its own choosing (a dock
// area, a spot by its own rules), or a frame that reaches beyond the window (a border, a title
// bar). Rectangles in one unit, the screen's. Main thread only.
class DockPlacement {
public:
    enum class Verdict { honoured, inFlight, refused };

    // The window asks for this place and size.
    void asked(const Rect& rect);
    // Where the window is, and the outer bounds of the frame around it (the window's own where
    // nothing frames it).
    Verdict placed(const Rect& window, const Rect& frame);

private:
    bool isInFlight(const Rect& rect) const;

    std::vector<Rect> requests_;  // oldest first: the last one honoured, then those in flight
};

}  // namespace zelmor
