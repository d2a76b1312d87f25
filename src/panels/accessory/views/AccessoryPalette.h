#pragma once

#include <QPalette>

namespace zelmor {

// The accessory look in Qt's own colour roles, for the widgets Qt draws itself.

// A window's dark background and white text (the accessory windows, their questions and notices).
QPalette accessoryPalette(QPalette base);

// A menu in the same look: rows on the dark background in white, the row under the pointer a
// faint white, disabled rows faint; check marks and separators follow from these.
QPalette accessoryMenuPalette(QPalette base);

}  // namespace zelmor
