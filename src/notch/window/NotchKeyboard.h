#pragma once

#include "async/Listeners.h"
#include "notch/window/KeyboardReturnWatch.h"
#include "notch/window/UnmanagedTyping.h"
#include "platform/qt/ActivationHolder.h"
#include "platform/qt/X11InputFocus.h"

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

namespace zelmor {

class NotchPanelWidget;
class WindowManagerBypass;

// The notch window's keyboard. Window managers focus no dock on a click, and a window that asks
// for the keyboard may be refused it: while the window may take the keyboard it sets the X input
// focus itself, as it shows and on a press, and gives it back after. Under XWayland it holds the
// application's activation while the open panel's focus loss is watched, and types in a field
// where the window bypasses the compositor (UnmanagedTyping). It tells of the keyboard leaving the
// application and of Escape. Main thread only.
class NotchKeyboard {
public:
    // `panel` is the notch window's widget and `bypass` tells whether it bypasses the window
    // manager; both outlive this object, which gives the keyboard back as it goes. Presses on other
    // applications are not seen where `seesOutsidePresses` is false (XWayland). `showAnew` hides the
    // shown window and shows it again.
    NotchKeyboard(NotchPanelWidget& panel, const WindowManagerBypass& bypass, bool seesOutsidePresses,
                  std::function<void()> showAnew);
    ~NotchKeyboard();
    NotchKeyboard(const NotchKeyboard&) = delete;
    NotchKeyboard& operator=(const NotchKeyboard&) = delete;

    // Whether the window may take the keyboard. Setting it only notes it: the window's flags
    // follow, then the window takes the keyboard or releases it.
    bool accepts() const { return accepts_; }
    void setAccepts(bool accepts) { accepts_ = accepts; }
    void take(X11InputFocus::Timestamp time = std::nullopt);
    void giveBack();
    // Gives the keyboard back and lets go of the activation held; where a press gave the window
    // bypassing the compositor the keyboard, the window is shown anew (UnmanagedTyping::handBack).
    void release();
    // The shown window is about to hide, or to close for good (which also lets go of the activation
    // held): the keyboard goes back, also one a press gave it (the unmapping hands sway's back).
    void windowHiding();
    void windowClosing();
    // A press outside the application's windows at the X server's `time` (seen on plain X11 only).
    void pressedElsewhere(std::uint32_t time);
    // Holds the application's activation with a pixel at `point` under the shown window, where the
    // window takes the keyboard and presses elsewhere go unseen.
    void holdActivation(QPoint point);

    // A press on the window; `time` is the press's X time.
    void pressed(std::uint32_t time);
    void escapePressed() { escapes_.call(); }

    void setAsksForTyping(bool asks) { typing_.setAsksForTyping(asks); }
    void pointerCrossed(bool inside) { typing_.pointerCrossed(inside); }
    // The keys followed the pointer, which went elsewhere.
    void handTypingBack() { typing_.handBack(); }

    [[nodiscard]] Subscription observeFocusLoss(std::function<void()> lost) { return focusLost_.add(std::move(lost)); }
    [[nodiscard]] Subscription observeEscape(std::function<void()> pressed) { return escapes_.add(std::move(pressed)); }

private:
    NotchPanelWidget& panel_;
    const WindowManagerBypass& bypass_;
    const bool seesOutsidePresses_;
    bool accepts_ = false;
    X11InputFocus inputFocus_;
    UnmanagedTyping typing_;
    ActivationHolder activationHolder_;  // while the open panel's focus loss is watched under XWayland
    Listeners<> focusLost_;
    Listeners<> escapes_;
    std::unique_ptr<KeyboardReturnWatch> keyboardReturns_;  // where presses elsewhere go unseen
    QObject context_;  // owns the signal connections
};

}  // namespace zelmor
