#pragma once

#include "Observed.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zelmor {

// Callbacks called at once, inside `call` (an `Observed` instead notifies on a later turn), in
// the order they were added; each is held by its subscription, which may outlive this object.
// A listener may end its own or another's subscription, or destroy the owner, while they run;
// once cleared or destroyed, a call under way calls no one after.
template <class... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    Listeners() = default;
    ~Listeners() { clear(); }
    Listeners(const Listeners&) = delete;
    Listeners& operator=(const Listeners&) = delete;

    [[nodiscard]] Subscription add(Listener listener)
    {
        const auto id = shared_->nextId++;
        shared_->byId.emplace(id, std::move(listener));
        return Subscription([weak = std::weak_ptr(shared_), id] {
            if (auto shared = weak.lock())
                shared->byId.erase(id);
        });
    }

    void clear() { shared_->byId.clear(); }
    bool empty() const { return shared_->byId.empty(); }

    void call(const Args&... args) const
    {
        const auto shared = shared_;  // held here: a listener may destroy the owner
        std::vector<std::uint64_t> ids;
        ids.reserve(shared->byId.size());
        for (const auto& entry : shared->byId)
            ids.push_back(entry.first);
        for (auto id : ids)
            if (auto found = shared->byId.find(id); found != shared->byId.end())
                Listener(found->second)(args...);  // a copy: the listener may end itself
    }

private:
    struct Shared {
        std::map<std::uint64_t, Listener> byId;
        std::uint64_t nextId = 0;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace zelmor
