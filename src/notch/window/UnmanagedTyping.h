#pragma once

#include "platform/qt/X11InputFocus.h"

#include <functional>

namespace zelmor {

// Typing in a field of a window of ours that bypasses the compositor's window manager under
// XWayland. A compositor of wlroots (sway) gives such a window the keyboard on a click only while
// its type says it wants it (and as it maps, unless its type says it wants none); its window
// manager takes the X input focus back from the window at once; and it hands the keyboard back to
// the window it counts as focused only as the window unmaps. So the window's type wants the
// keyboard only while a field of it asks to be typed in and the pointer is on it, a press then has
// the keys follow the pointer, which rests on the field, and once the field asks no longer the
// window is shown anew. The window's owner tells when the window bypasses the compositor. Main
// thread only.
class UnmanagedTyping {
public:
    // `focus` is the window's X input focus, which its owner may also take its own way.
    // `typeChanged` writes the window's type anew from wantsKeyboard(); `showAnew` hides the window,
    // where it shows, and shows it again. `focus` outlives this object.
    UnmanagedTyping(X11InputFocus& focus, std::function<void()> typeChanged, std::function<void()> showAnew);
    UnmanagedTyping(const UnmanagedTyping&) = delete;
    UnmanagedTyping& operator=(const UnmanagedTyping&) = delete;

    bool asksForTyping() const { return asksForTyping_; }
    // Whether the window's type says it wants the keyboard, where it bypasses the compositor.
    bool wantsKeyboard() const { return asksForTyping_ && pointerInside_; }

    // Whether a field of the window asks for the keyboard to be typed in; once none asks, the
    // keyboard goes back as by handBack().
    void setAsksForTyping(bool asks);
    void pointerCrossed(bool inside);
    // A press on the window, which bypasses the compositor, while a field asks for typing.
    void pressed(X11InputFocus::Timestamp time);
    // Where a press gave the window the keyboard: gives the X input focus back and shows the
    // window anew, on which sway hands its keyboard back to the window the user typed in.
    void handBack();
    // The window hides: where a press gave it the keyboard, the X input focus goes back (the
    // unmapping hands sway's keyboard back).
    void windowHiding();

private:
    X11InputFocus& focus_;
    std::function<void()> typeChanged_;
    std::function<void()> showAnew_;
    bool asksForTyping_ = false;
    bool pointerInside_ = false;
    bool typedIn_ = false;  // a press gave the keyboard to the window bypassing a compositor
};

}  // namespace zelmor
