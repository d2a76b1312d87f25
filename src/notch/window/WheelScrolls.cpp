#include "WheelScrolls.h"

#include <QWheelEvent>

namespace zelmor {

void WheelScrolls::handle(const QWheelEvent& event)
{
    // X11 wheels and touchpads carry no gesture phase: a pause begins a gesture.
    const bool begins = event.phase() == Qt::NoScrollPhase ? gestureStart_.begins(executor_.monotonicNow())
                                                           : event.phase() == Qt::ScrollBegin;
    // A notch is 120 eighths of a degree; two notches cross the swipe's 20 points.
    const double points = event.pixelDelta().x() != 0 ? event.pixelDelta().x() : event.angleDelta().x() / 8.0;
    listeners_.call(ScrollEvent{points, begins});
}

}  // namespace zelmor
