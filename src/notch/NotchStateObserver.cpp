#include "NotchStateObserver.h"

namespace zelmor {

NotchStateObserver::NotchStateObserver(const Observed<NotchState>& state, OnChange onChange)
    : state_(state), onChange_(std::move(onChange))
{
}

void NotchStateObserver::start()
{
    if (isObservingState_)
        return;
    isObservingState_ = true;
    lastObservedState_ = state_.get();
    // Observed calls back once per turn with the value after all of that turn's writes.
    observation_ = state_.observe([this](const NotchState& current) { stateDidChange(current); });
}

void NotchStateObserver::stop()
{
    isObservingState_ = false;
    observation_.reset();
}

void NotchStateObserver::stateDidChange(NotchState current)
{
    if (!isObservingState_ || current == lastObservedState_)
        return;
    const NotchState old = lastObservedState_;
    lastObservedState_ = current;
    onChange_(old, current);
}

}  // namespace zelmor
