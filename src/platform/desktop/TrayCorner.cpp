/*
 * Measures the work area's margin on each side of the screen and places the point by the widest.
 */
#include "platform/desktop/TrayCorner.h"

namespace zelmor {

Rect trayCorner(const Rect& screen, const Rect& workArea)
{
    const double top = workArea.y - screen.y;
    const double bottom = screen.maxY() - workArea.maxY();
    const double left = workArea.x - screen.x;
    const double right = screen.maxX() - workArea.maxX();
    if (top >= bottom && top >= left && top >= right)
        return {workArea.maxX(), workArea.y, 0, 0};
    if (bottom >= left && bottom >= right)
        return {workArea.maxX(), workArea.maxY(), 0, 0};
    // A side bar: the right one wins a tie with the left.
    return {right >= left ? workArea.maxX() : workArea.x, workArea.maxY(), 0, 0};
}

}  // namespace zelmor
