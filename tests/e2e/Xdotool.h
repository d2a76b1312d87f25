#pragma once

#include <QString>

namespace zelmor::e2e {

// Keys and windows through xdotool, beside the pointer of ScreenText.h.

// Types `text` into the window that has the keyboard focus.
bool typeText(const QString& text);
// Presses and releases one key, named as X names it ("Escape", "Return"), in the focused window.
bool pressKey(const QString& key);
// How many mapped windows have a title that matches the regular expression `title`.
int shownWindows(const QString& title);

}  // namespace zelmor::e2e
