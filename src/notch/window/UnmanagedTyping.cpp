#include "UnmanagedTyping.h"

#include <utility>

namespace zelmor {

UnmanagedTyping::UnmanagedTyping(X11InputFocus& focus, std::function<void()> typeChanged,
                                 std::function<void()> showAnew)
    : focus_(focus), typeChanged_(std::move(typeChanged)), showAnew_(std::move(showAnew))
{
}

void UnmanagedTyping::setAsksForTyping(bool asks)
{
    if (asks == asksForTyping_)
        return;
    asksForTyping_ = asks;
    typeChanged_();
    if (!asks)
        handBack();
}

void UnmanagedTyping::pointerCrossed(bool inside)
{
    pointerInside_ = inside;
    typeChanged_();
}

// The compositor's window manager leaves the keys following the pointer be, and sway gave the
// keyboard with the press to the window that wanted it.
void UnmanagedTyping::pressed(X11InputFocus::Timestamp time)
{
    typedIn_ = focus_.followPointer(time);
}

void UnmanagedTyping::handBack()
{
    if (!std::exchange(typedIn_, false))
        return;
    focus_.giveBack();
    showAnew_();
}

void UnmanagedTyping::windowHiding()
{
    if (std::exchange(typedIn_, false))
        focus_.giveBack();
}

}  // namespace zelmor
