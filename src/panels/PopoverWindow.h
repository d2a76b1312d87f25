#pragma once

#include "notch/ScrollEvent.h"
#include "platform/desktop/ScreenDescription.h"

#include <functional>

namespace zelmor {

// The tray's popover: a frameless window above the others that shows the expanded panel. It
// reports the scroll events over it before its content sees them. Main thread only.
class PopoverWindow : public ScrollSource {
public:
    // Shows the window placed by the anchor (global pixels); calls onDidShow once it is shown.
    virtual void show(const Rect& anchor) = 0;
    // Hides the window; calls onDidClose when it was shown.
    virtual void close() = 0;
    virtual bool isShown() const = 0;
    // Gives the window the keyboard (so the onboarding's field takes keys).
    virtual void activate() = 0;
    // Whether a field of the content asks for the keyboard to be typed in (onboarding's).
    virtual void setAsksForTyping(bool asks) = 0;
    // Whether a global point lies on the window.
    virtual bool contains(Point point) const = 0;

    std::function<void()> onDidShow;
    std::function<void()> onDidClose;
    // Another application took the keyboard while the window was shown, where its presses are not
    // seen (a Wayland window's, under XWayland).
    std::function<void()> onFocusLost;
    // Escape was pressed while the window held the keyboard, and none of its controls took it.
    std::function<void()> onEscape;
};

// Where the popover goes: centred under the anchor when the anchor is in the top half of its
// screen, above it otherwise, kept `margin` pixels inside the screen's usable area. An anchor
// that is a point (where a host says its icon was clicked) lies somewhere on the icon: the popover
// keeps `pointClearance` pixels from it, off the icon also where no bar is known (a popover that
// bypasses the window manager is drawn over the bar).
struct PopoverPlacement {
    static constexpr double margin = 8;
    static constexpr double pointClearance = 16;
    static Rect frame(const Rect& anchor, const Rect& availableArea, double width, double height);
    // Where another window of ours asking for `window` (its own rectangle, a frame not counted)
    // opens while the popover shows at `popover`. Not every window manager keeps a window opened
    // from the popover above it (i3 raises whichever window was focused last): one that meets the
    // popover opens clear of it with the frame a window manager may add, left of it, else right
    // of it, else below it, else above it, inside `availableArea`. Where it asked when they do not
    // meet, or when no place clear of the popover holds it.
    static Rect clearOf(const Rect& window, const Rect& popover, const Rect& availableArea);
};

}  // namespace zelmor
