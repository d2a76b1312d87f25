#pragma once

#include "async/Executor.h"
#include "async/Listeners.h"
#include "notch/ScrollEvent.h"

#include <functional>

class QWheelEvent;

namespace zelmor {

// A window's wheel events as horizontal scrolls for its observers, which swipe between the
// panel's pages. `executor` (for the wheel's pauses) outlives it. Main thread only.
class WheelScrolls {
public:
    explicit WheelScrolls(Executor& executor) : executor_(executor) {}

    [[nodiscard]] Subscription observe(std::function<void(const ScrollEvent&)> scrolled)
    {
        return listeners_.add(std::move(scrolled));
    }

    void handle(const QWheelEvent& event);

private:
    Executor& executor_;
    ScrollGestureStart gestureStart_;
    Listeners<ScrollEvent> listeners_;
};

}  // namespace zelmor
