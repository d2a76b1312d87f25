/*
 * Keeps two independent sets of listeners, one for wake and one for activation, each in a shared
 * map keyed by increasing ids. add stores a listener and returns a Subscription whose function
 * erases that id. call runs a snapshot of the ids in ascending order, which is subscription order.
 */
#include "SystemEvents.h"

#include <vector>

namespace zelmor {

Subscription SystemEvents::onWake(std::function<void()> listener)
{
    return add(wake_, std::move(listener));
}

Subscription SystemEvents::onActivation(std::function<void()> listener)
{
    return add(activation_, std::move(listener));
}

void SystemEvents::wake()
{
    call(wake_);
}

void SystemEvents::activate()
{
    call(activation_);
}

Subscription SystemEvents::add(const std::shared_ptr<Listeners>& listeners, std::function<void()> listener)
{
    const auto id = listeners->nextId++;
    listeners->byId.emplace(id, std::move(listener));
    // The lambda holds only a weak reference, so it does nothing once the listener set is gone.
    return Subscription([weak = std::weak_ptr<Listeners>(listeners), id] {
        if (auto strong = weak.lock())
            strong->byId.erase(id);
    });
}

void SystemEvents::call(const std::shared_ptr<Listeners>& listeners)
{
    // A listener may end its own or another's subscription while we call them.
    std::vector<std::uint64_t> ids;
    for (const auto& entry : listeners->byId)
        ids.push_back(entry.first);
    for (auto id : ids) {
        auto found = listeners->byId.find(id);
        if (found == listeners->byId.end())
            continue;
        // The copy keeps the running function alive even if it erases its own entry.
        auto listener = found->second;
        listener();
    }
}

}  // namespace zelmor
