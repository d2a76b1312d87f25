#pragma once

#include "NotchGeometry.h"
#include "ScrollEvent.h"
#include "platform/ScreenDescription.h"

namespace zelmor {

// Where the panel stacks: its own level above ordinary windows, or below them while the
// application-update window is up.
enum class WindowLevel { status, belowNormal };

// The notch panel's window: borderless, transparent, above other windows, never taking focus
// unless allowed. It holds the root view drawn for a geometry, and reports the scroll events
// over it before its content sees them. Main thread only.
class NotchPanelWindow : public ScrollSource {
public:
    // Moves and sizes the window at once, without animation.
    virtual void setFrame(const Rect& frame) = 0;
    // Rebuilds the content for another notch.
    virtual void setGeometry(const NotchGeometry& geometry) = 0;
    // Click-through: while true, clicks pass to the windows below.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // Whether the window may take the keyboard; allowing it also gives it the keyboard.
    virtual void setAcceptsKeyboardInput(bool accepts) = 0;
    virtual bool isKeyWindow() const = 0;
    // Leaves no control of the window with the keyboard focus.
    virtual void resignFirstResponder() = 0;
    // Shows the window in front without activating the application.
    virtual void orderFrontRegardless() = 0;
    virtual void close() = 0;
    virtual void setLevel(WindowLevel level) = 0;
};

}  // namespace zelmor
