#pragma once

#include "async/Observed.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zelmor {

// The computer woke from sleep; the application became active. Any number of listeners, each
// held by its subscription. The backends call wake() and activate(); tests call them directly.
// Main thread only. Listeners run inside the call, in the order they subscribed.
class SystemEvents {
public:
    SystemEvents() = default;
    SystemEvents(const SystemEvents&) = delete;
    SystemEvents& operator=(const SystemEvents&) = delete;

    [[nodiscard]] Subscription onWake(std::function<void()> listener);
    [[nodiscard]] Subscription onActivation(std::function<void()> listener);

    void wake();
    void activate();

private:
    struct Listeners {
        std::map<std::uint64_t, std::function<void()>> byId;
        std::uint64_t nextId = 0;
    };

    static Subscription add(const std::shared_ptr<Listeners>& listeners, std::function<void()> listener);
    static void call(const std::shared_ptr<Listeners>& listeners);

    std::shared_ptr<Listeners> wake_ = std::make_shared<Listeners>();
    std::shared_ptr<Listeners> activation_ = std::make_shared<Listeners>();
};

}  // namespace zelmor
