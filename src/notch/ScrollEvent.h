#pragma once

#include "async/Observed.h"

#include <functional>
#include <optional>

namespace zelmor {

// One horizontal scroll over a panel: its distance in pixels (a swipe to the left is negative)
// and whether it starts a new gesture.
struct ScrollEvent {
    double deltaX = 0;
    bool beginsGesture = false;
};

// Scroll events over a panel, seen before its content handles them.
class ScrollSource {
public:
    virtual ~ScrollSource() = default;
    [[nodiscard]] virtual Subscription observeScrolls(std::function<void(const ScrollEvent&)> scrolled) = 0;
};

// Gives a start to gestures that come without one (a mouse wheel, X11's touchpad scrolling):
// the first event after a pause of `pause` seconds begins a gesture.
class ScrollGestureStart {
public:
    static constexpr double pause = 0.2;

    // Whether an event at `monotonicNow` (seconds) begins a gesture; notes it as the last event.
    bool begins(double monotonicNow)
    {
        const bool began = !lastEvent_ || monotonicNow - *lastEvent_ >= pause;
        lastEvent_ = monotonicNow;
        return began;
    }

private:
    std::optional<double> lastEvent_;
};

}  // namespace zelmor
