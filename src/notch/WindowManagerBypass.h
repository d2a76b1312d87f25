#pragma once

#include "async/Executor.h"
#include "notch/DockPlacement.h"
#include "platform/desktop/ScreenDescription.h"

#include <functional>
#include <optional>

namespace zelmor {

// Decides when the notch window bypasses the window manager: once the window manager did not
// leave it where it asked, as large as it asked and unframed (see DockPlacement), for good. It also
// tells how far from where it asked the window manager put it, so that hover and clicks follow the
// window where it is. Rectangles in the screen's logical pixels. Main thread only.
class WindowManagerBypass {
public:
    // `bypass` makes the window bypass the window manager; it runs once, on a later turn of
    // `executor` than the placement that decided it (out of the window's own event). Both outlive
    // this object, after which `bypass` no longer runs.
    WindowManagerBypass(Executor& executor, std::function<void()> bypass);
    ~WindowManagerBypass();
    WindowManagerBypass(const WindowManagerBypass&) = delete;
    WindowManagerBypass& operator=(const WindowManagerBypass&) = delete;

    // The window asks for this place and size.
    void asked(const Rect& rect);
    // Where the window manager put the window, and the outer bounds of its frame (the window's own
    // where nothing frames it). Nothing before the window asked for a place.
    void placed(const Rect& window, const Rect& frame);

    bool bypassesWindowManager() const { return bypasses_; }
    // Where another window of ours asking for `window` (its own rectangle, a frame not counted)
    // opens while the notch window is shown at `notchWindow`. No window manager keeps a window it
    // manages above one that bypasses it, so from then on it opens clear of the notch window with
    // its frame: below it, else right of it, else left of it, inside `area` (the screen's usable
    // part). Where it asked while the window manager is not bypassed, when the two do not meet,
    // or when no place clear of the notch window holds it.
    Rect placeClear(const Rect& window, const Rect& notchWindow, const Rect& area) const;
    // The window's place less the place it last asked for, as last seen.
    Point displacement() const { return displacement_; }

private:
    Executor& executor_;
    std::function<void()> bypass_;
    DockPlacement placement_;
    std::optional<Rect> asked_;
    bool bypasses_ = false;
    Point displacement_;
    TimerHandle pendingBypass_;
};

}  // namespace zelmor
