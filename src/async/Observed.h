#pragma once

#include "Executor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zelmor {

// Ends an observation when destroyed.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void reset()
    {
        if (auto cancel = std::exchange(cancel_, {}))
            cancel();
    }

private:
    std::function<void()> cancel_;
};

// An observable field. Every write notifies, also of an equal value. Observers run on a
// later turn, at most once per turn, and see the value after all writes of that turn.
// What an observer throws goes to the executor's unhandled-error handler.
template <class T>
class Observed {
public:
    using Observer = std::function<void(const T&)>;

    Observed(Executor& executor, T initial)
        : executor_(executor), shared_(std::make_shared<Shared>(std::move(initial))) {}
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    const T& get() const { return shared_->value; }
    const T& operator*() const { return shared_->value; }
    const T* operator->() const { return &shared_->value; }

    void set(T value)
    {
        shared_->value = std::move(value);
        scheduleNotification();
    }

    // Changes the value in place, then notifies as set() does.
    template <class Mutate>
    void update(Mutate&& mutate)
    {
        std::forward<Mutate>(mutate)(shared_->value);
        scheduleNotification();
    }

    // Observing leaves the value as it is: a const reader may observe.
    [[nodiscard]] Subscription observe(Observer observer) const
    {
        const auto id = shared_->nextId++;
        shared_->observers.emplace(id, std::move(observer));
        std::weak_ptr<Shared> weak = shared_;
        return Subscription([weak, id] {
            if (auto shared = weak.lock())
                shared->observers.erase(id);
        });
    }

private:
    struct Shared {
        explicit Shared(T v) : value(std::move(v)) {}
        T value;
        std::map<std::uint64_t, Observer> observers;
        std::uint64_t nextId = 0;
        bool notificationPending = false;
    };

    void scheduleNotification()
    {
        if (shared_->notificationPending)
            return;
        shared_->notificationPending = true;
        executor_.post([weak = std::weak_ptr<Shared>(shared_), &executor = executor_] {
            auto shared = weak.lock();
            if (!shared)
                return;
            shared->notificationPending = false;
            // An observer may unsubscribe itself or others while we call them.
            auto ids = std::vector<std::uint64_t>();
            for (const auto& [id, observer] : shared->observers)
                ids.push_back(id);
            for (auto id : ids) {
                auto found = shared->observers.find(id);
                if (found == shared->observers.end())
                    continue;
                auto observer = found->second;
                // One failing observer must not starve the others.
                executor.runGuarded([&] { observer(shared->value); });
            }
        });
    }

    Executor& executor_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zelmor
