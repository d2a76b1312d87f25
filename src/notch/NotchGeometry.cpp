#include "NotchGeometry.h"

namespace zelmor {

namespace {
constexpr double virtualNotchWidth = 200;
constexpr double virtualNotchHeight = 32;
constexpr double virtualNotchDrop = 4;
}  // namespace

NotchGeometry::NotchGeometry(const ScreenDescription& screen)
{
    const auto& left = screen.auxiliaryTopLeftArea;
    const auto& right = screen.auxiliaryTopRightArea;
    if (screen.topInset > 0 && left && right) {
        notchRect = {left->maxX(), screen.frame.y, right->x - left->maxX(), screen.topInset};
        hasPhysicalNotch = true;
        return;
    }
    // Below a top bar, never over it; still at the screen's centre, whatever the side docks take.
    notchRect = {screen.frame.midX() - virtualNotchWidth / 2, screen.usableArea().y + virtualNotchDrop,
                 virtualNotchWidth, virtualNotchHeight};
}

}  // namespace zelmor
