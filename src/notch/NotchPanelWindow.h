#pragma once

#include "NotchGeometry.h"
#include "ScrollEvent.h"
#include "async/Observed.h"
#include "platform/desktop/ScreenDescription.h"

#include <cstdint>
#include <functional>

namespace zelmor {

// Where the panel stacks: its own level above ordinary windows, or below them while the
// application-update window is up.
enum class WindowLevel { status, belowNormal };

// The notch panel's window: borderless, transparent, above other windows, never taking focus
// unless allowed. It holds the root view drawn for a geometry, and reports the scroll events
// over it before its content sees them. It covers only the part of the panel that takes input
// now and what its content draws there: compositors route clicks by window rectangle and may
// ignore input shapes (Wayland), so an empty part of it would still take clicks. Main thread only.
class NotchPanelWindow : public ScrollSource {
public:
    // Places the panel (the content's 375 x 352) at once, without animation.
    virtual void setFrame(const Rect& frame) = 0;
    // Where the window takes pointer input in the current state (global logical pixels). The
    // window covers this and whatever its content draws, until the content's shape comes to rest;
    // so it grows at once and shrinks once an animation has ended.
    virtual void setActiveArea(const Rect& area) = 0;
    // Rebuilds the content for another notch.
    virtual void setGeometry(const NotchGeometry& geometry) = 0;
    // Click-through: while true, clicks pass to the windows below.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Whether the window may take the keyboard; allowing it also gives it the keyboard.
    virtual void setAcceptsKeyboardInput(bool accepts) = 0;
    // Whether a control of the window asks for the keyboard to be typed in (onboarding's field),
    // beyond holding it to hear of clicks elsewhere.
    virtual void setAsksForTyping(bool asks) = 0;
    // Whether the window is the application's active window, holding the keyboard.
    virtual bool holdsKeyboard() const = 0;
    // Leaves no control of the window with the keyboard focus.
    virtual void clearKeyboardFocus() = 0;
    // A press outside the application's windows, at the window system's `time`: the keyboard the
    // window took itself goes back where it was, unless a window took it since (a window manager
    // may count the window clicked as focused already, never having seen the window take it).
    virtual void pressedElsewhere(std::uint32_t time) = 0;
    // Shows the window in front without activating the application.
    virtual void showInFront() = 0;
    virtual void close() = 0;
    virtual void setLevel(WindowLevel level) = 0;
    // Whether a press on another application's window reaches the pointer monitor. Under
    // XWayland it does not: the X server sees the pointer only over X windows.
    virtual bool seesOutsidePresses() const = 0;
    // Calls `lost` on a later turn when the keyboard focus leaves the application's windows for
    // another application's (not for one of ours: a menu, an accessory window), or comes back
    // from one that took it without a word (a key let go that went down there).
    [[nodiscard]] virtual Subscription observeFocusLoss(std::function<void()> lost) = 0;
    // Calls `pressed` when Escape is pressed while the window holds the keyboard and none of its
    // controls takes the key.
    [[nodiscard]] virtual Subscription observeEscape(std::function<void()> pressed) = 0;
    // Calls `crossed` with true when the pointer enters the window and false when it leaves it.
    [[nodiscard]] virtual Subscription observePointerCrossings(std::function<void(bool inside)> crossed) = 0;
    // How far from the place it asked for the window really is (global logical pixels): zero
    // once a window manager has put it there. Its content is drawn where the window is.
    virtual Point displacement() const = 0;
};

}  // namespace zelmor
