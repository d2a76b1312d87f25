#pragma once

#include <QPointer>
#include <QWindow>

#include <cstdint>
#include <optional>

namespace zelmor {

// The X input focus for a window no window manager hands the keyboard (a dock, which none focuses
// on a click, or a window that bypasses them, for which asking with _NET_ACTIVE_WINDOW does
// nothing): it sets the focus itself and gives it back to whoever had it, also asking the window
// manager to activate that window, so that the window manager's own idea of the focused window
// (which GNOME Shell and KWin hand the keyboard by under XWayland) follows. Main thread only; does
// nothing off X11.
class X11InputFocus {
public:
    // The time of the X event that asks for the keyboard, or none for the server's current time.
    using Timestamp = std::optional<std::uint32_t>;

    // Gives `window` the X input focus, noting who had it unless `window` already holds it.
    // False off X11 (the caller asks the window system its own way).
    bool take(QWindow& window, Timestamp time = std::nullopt);
    // Has the keyboard follow the pointer (PointerRoot), noting who had it; false off X11.
    bool followPointer(Timestamp time = std::nullopt);
    // Hands the focus back to the window that had it before take() or followPointer(), or to the
    // pointer when that window is gone, provided the focus is still where they put it or on
    // `holder`, a window of ours that took it on the same window's behalf (a window the window
    // manager activated for it); someone else who took it since keeps it, also where the focus is
    // none: under XWayland that is a Wayland window's (GNOME Shell focuses the maximized one below
    // its top bar on a click there). Call it while `holder` is still shown: the server moves the
    // focus elsewhere as a focused window unmaps.
    void giveBack(const QWindow* holder = nullptr);
    // A press outside the application's windows, at the server's `time`: hands the focus back as
    // giveBack() does, to the window the window manager says it counts as focused where it says one,
    // at that time and without asking the window manager, whose own answer to the press must win
    // (a window it focuses on that click keeps the focus).
    void giveBackOnPressElsewhere(std::uint32_t time);

private:
    bool setFocus(std::uint32_t focus, Timestamp time);
    // Sets the focus back as giveBack() says, at `time`; the window it went back to, if it did.
    std::optional<std::uint32_t> restore(const QWindow* holder, Timestamp time);

    // The focus before take(): a window, or none / PointerRoot.
    std::optional<std::uint32_t> previous_;
    // Where take() or followPointer() put it.
    std::uint32_t taken_ = 0;
    // The window take() gave it: the window manager's request goes with the server's time read there.
    QPointer<QWindow> takenBy_;
};

}  // namespace zelmor
