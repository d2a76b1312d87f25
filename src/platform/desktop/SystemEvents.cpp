/*
 * Fans three kinds of system signal out to separate listener lists: each on* method adds to its
 * own list, and the matching trigger calls every listener in that list.
 */
#include "platform/desktop/SystemEvents.h"

namespace zelmor {

Subscription SystemEvents::onWake(std::function<void()> listener)
{
    return wake_.add(std::move(listener));
}

Subscription SystemEvents::onActivation(std::function<void()> listener)
{
    return activation_.add(std::move(listener));
}

Subscription SystemEvents::onClockMove(std::function<void()> listener)
{
    return clockMove_.add(std::move(listener));
}

void SystemEvents::wake()
{
    wake_.call();
}

void SystemEvents::activate()
{
    activation_.call();
}

void SystemEvents::clockMoved()
{
    clockMove_.call();
}

}  // namespace zelmor
