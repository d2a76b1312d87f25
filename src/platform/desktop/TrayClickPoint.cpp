#include "platform/desktop/TrayClickPoint.h"

#include <cmath>

namespace zelmor {

namespace {

bool isNear(Point a, Point b)
{
    return std::abs(a.x - b.x) <= trayIconReach && std::abs(a.y - b.y) <= trayIconReach;
}

// Whether the point lies in one of the screen's bars (what its work area leaves of its frame) or
// within reach of one; anywhere where the screen has no bar.
bool isByABar(const ScreenDescription& screen, Point point)
{
    const Rect& frame = screen.frame;
    const Rect area = screen.usableArea();
    const bool top = area.y > frame.y;
    const bool bottom = area.maxY() < frame.maxY();
    const bool left = area.x > frame.x;
    const bool right = area.maxX() < frame.maxX();
    if (!top && !bottom && !left && !right)
        return true;
    return (top && point.y < area.y + trayIconReach) || (bottom && point.y >= area.maxY() - trayIconReach)
           || (left && point.x < area.x + trayIconReach) || (right && point.x >= area.maxX() - trayIconReach);
}

}  // namespace

std::optional<Point> trayClickPoint(const TrayClick& click, std::span<const ScreenDescription> screens)
{
    if (click.pointer)
        return click.handed && isNear(*click.handed, *click.pointer) ? *click.handed : *click.pointer;
    if (!click.handed)
        return std::nullopt;
    for (const ScreenDescription& screen : screens) {
        if (contains(screen.frame, *click.handed))
            return isByABar(screen, *click.handed) ? click.handed : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zelmor
