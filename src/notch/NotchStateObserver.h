#pragma once

#include "NotchState.h"
#include "async/Observed.h"

#include <functional>

namespace zelmor {

// Reports changes of the notch state to its owner as (last reported, current), a turn after
// they happen. Changes within one turn are one report, and a round trip back to the last
// reported state is none. Main thread only; nothing is reported after stop() or destruction.
class NotchStateObserver {
public:
    using OnChange = std::function<void(NotchState old, NotchState current)>;

    // `state` outlives the observer.
    NotchStateObserver(const Observed<NotchState>& state, OnChange onChange);

    // Reads the state afresh and begins observing; does nothing while observing.
    void start();
    // Ends observing; a report already due is dropped.
    void stop();
    bool isObserving() const { return isObservingState_; }

private:
    void stateDidChange(NotchState current);

    const Observed<NotchState>& state_;
    OnChange onChange_;
    bool isObservingState_ = false;
    NotchState lastObservedState_ = NotchState::idle;
    Subscription observation_;
};

}  // namespace zelmor
