#include "NotchKeyboard.h"

#include "notch/WindowManagerBypass.h"
#include "notch/window/NotchPanelWidget.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace zelmor {

NotchKeyboard::NotchKeyboard(NotchPanelWidget& panel, const WindowManagerBypass& bypass, bool seesOutsidePresses,
                             std::function<void()> showAnew)
    : panel_(panel),
      bypass_(bypass),
      seesOutsidePresses_(seesOutsidePresses),
      typing_(inputFocus_, [this] { panel_.setWantsKeyboard(typing_.wantsKeyboard()); }, std::move(showAnew))
{
    // Another application took the keyboard: our own menus and windows keep the application active.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &context_, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            focusLost_.call();
    });
    // Under XWayland a desktop's pop-up may take the keyboard while the X focus stays ours: a key
    // let go that went down there is the only news of it, once the keyboard is back.
    if (!seesOutsidePresses_)
        keyboardReturns_ = std::make_unique<KeyboardReturnWatch>([this] {
            if (accepts_)
                QTimer::singleShot(0, &context_, [this] { focusLost_.call(); });
        });
}

NotchKeyboard::~NotchKeyboard()
{
    giveBack();
}

// Not under XWayland once the window bypasses the window manager: the compositor's own (sway's,
// weston's) takes the X input focus back at once, so the keyboard never came, and the application
// lost its activation again, which closes a menu that had just opened.
void NotchKeyboard::take(X11InputFocus::Timestamp time)
{
    if (bypass_.bypassesWindowManager() && !seesOutsidePresses_)
        return;
    if (!inputFocus_.take(*panel_.windowHandle(), time))
        panel_.activateWindow();
}

// Also from the pixel holding the activation, which a window manager gave it: hidden, it would
// leave the keyboard wherever the window manager hands it next.
void NotchKeyboard::giveBack()
{
    inputFocus_.giveBack(activationHolder_.window());
}

// Turned off while the keys followed the pointer onto a field, sway's keyboard comes back only as
// the window unmaps: left for later, the pointer's leave would hand it back, and show the window
// anew, long after.
void NotchKeyboard::release()
{
    giveBack();
    activationHolder_.release();
    typing_.handBack();
}

void NotchKeyboard::windowHiding()
{
    giveBack();
    typing_.windowHiding();
}

void NotchKeyboard::windowClosing()
{
    windowHiding();
    activationHolder_.release();
}

// Where presses elsewhere are seen, the window manager that focuses the clicked window decides
// where the keyboard goes; one that counts the clicked window as focused already does nothing.
void NotchKeyboard::pressedElsewhere(std::uint32_t time)
{
    if (seesOutsidePresses_)
        inputFocus_.giveBackOnPressElsewhere(time);
}

// Under XWayland a compositor may tell a window it does not activate nothing when a Wayland window of
// another application is clicked (KWin leaves it the X focus). While the panel holds the keyboard
// and its loss is watched, a window the compositor activates, a pixel hidden under the panel, holds
// the activation instead: the compositor takes that back on such a click.
void NotchKeyboard::holdActivation(QPoint point)
{
    if (seesOutsidePresses_ || !accepts_ || !panel_.isVisible())
        return;
    activationHolder_.hold(*panel_.windowHandle(), point);
}

// Where the window bypasses the compositor (see take), a press on a field to be typed in has the
// keys follow the pointer (see UnmanagedTyping).
void NotchKeyboard::pressed(std::uint32_t time)
{
    if (!accepts_)
        return;
    if (typing_.asksForTyping() && bypass_.bypassesWindowManager() && !seesOutsidePresses_)
        typing_.pressed(time);
    else
        take(time);
}

}  // namespace zelmor
