#pragma once

#include <QString>

namespace zelmor::e2e {

// Types `text` into the window that has the keyboard focus (xdotool).
bool typeText(const QString& text);
// Presses and releases one key, named as X names it ("Escape", "Return"), in the focused window.
bool pressKey(const QString& key);
// Whether a mapped window's title matches the regular expression `title` (xdotool).
bool isWindowShown(const QString& title);

}  // namespace zelmor::e2e
