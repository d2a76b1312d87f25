#pragma once

#include "platform/desktop/ScreenDescription.h"

namespace zelmor {

// Where a screen's camera notch is, or the virtual notch of a screen without one.
struct NotchGeometry {
    Rect notchRect;
    bool hasPhysicalNotch = false;

    NotchGeometry() = default;
    NotchGeometry(Rect notchRect, bool hasPhysicalNotch) : notchRect(notchRect), hasPhysicalNotch(hasPhysicalNotch) {}
    // The housing between the two auxiliary areas when the screen has both and a top inset;
    // else the virtual notch: 200 x 32, centred on the screen, hanging 4 pixels below the top
    // edge of its work area (so below a desktop's top bar).
    explicit NotchGeometry(const ScreenDescription& screen);

    friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;
};

}  // namespace zelmor
