#pragma once

#include "async/Listeners.h"

#include <functional>

namespace zelmor {

// The computer woke from sleep; the application became active; the wall clock moved against the
// monotonic clock (WallClockMonitor tells). Any number of listeners, each held by its subscription.
// The backends call wake(), activate() and clockMoved(); tests call them directly. Main thread
// only. Listeners run inside the call, in the order they subscribed.
class SystemEvents {
public:
    SystemEvents() = default;
    SystemEvents(const SystemEvents&) = delete;
    SystemEvents& operator=(const SystemEvents&) = delete;

    [[nodiscard]] Subscription onWake(std::function<void()> listener);
    [[nodiscard]] Subscription onActivation(std::function<void()> listener);
    [[nodiscard]] Subscription onClockMove(std::function<void()> listener);

    void wake();
    void activate();
    void clockMoved();

private:
    Listeners<> wake_;
    Listeners<> activation_;
    Listeners<> clockMove_;
};

}  // namespace zelmor
