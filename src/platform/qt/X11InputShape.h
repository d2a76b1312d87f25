#pragma once

class QRect;
class QWindow;

namespace zelmor {

// Lets a window take pointer input wherever it is drawn: its X input shape follows its bounding
// shape (its mask) again. Qt, when a window stops being transparent for input, limits its input
// to the window's rectangle of that moment, and keeps that rectangle when the window grows later.
// Does nothing off X11.
void takeInputWhereShown(QWindow& window);

// Lets a window take pointer input only within `area` (window pixels), clicks elsewhere passing
// to the windows below. False, and nothing done, off X11.
bool takeInputOnlyIn(QWindow& window, const QRect& area);

}  // namespace zelmor
