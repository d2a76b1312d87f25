#include "RoundedPath.h"

#include <algorithm>

namespace zelmor {

namespace {

// How far from the corner a curve starts, and where its two control points lie, both along
// the edges. The continuous corner passes through the same midpoint as a circular one.
struct CornerCurve {
    double start;
    double control;
};

CornerCurve cornerCurve(double radius, double room)
{
    constexpr double continuousReach = 1.28;
    constexpr double continuousControl = 0.354;
    constexpr double circularControl = 0.4477;  // 1 - 0.5523, the cubic nearest a quarter circle
    if (radius * continuousReach <= room)
        return {radius * continuousReach, radius * continuousControl};
    const double cut = std::min(radius, room);
    return {cut, cut * circularControl};
}

}  // namespace

QPainterPath roundedPath(const Rect& rect, const CornerRadii& radii)
{
    const double room = std::min(rect.width, rect.height) / 2;
    const double left = rect.x, top = rect.y, right = rect.maxX(), bottom = rect.maxY();
    const CornerCurve tl = cornerCurve(std::max(0.0, radii.topLeft), room);
    const CornerCurve tr = cornerCurve(std::max(0.0, radii.topRight), room);
    const CornerCurve br = cornerCurve(std::max(0.0, radii.bottomRight), room);
    const CornerCurve bl = cornerCurve(std::max(0.0, radii.bottomLeft), room);

    QPainterPath path;
    path.moveTo(left + tl.start, top);
    path.lineTo(right - tr.start, top);
    path.cubicTo(right - tr.control, top, right, top + tr.control, right, top + tr.start);
    path.lineTo(right, bottom - br.start);
    path.cubicTo(right, bottom - br.control, right - br.control, bottom, right - br.start, bottom);
    path.lineTo(left + bl.start, bottom);
    path.cubicTo(left + bl.control, bottom, left, bottom - bl.control, left, bottom - bl.start);
    path.lineTo(left, top + tl.start);
    path.cubicTo(left, top + tl.control, left + tl.control, top, left + tl.start, top);
    path.closeSubpath();
    return path;
}

}  // namespace zelmor
