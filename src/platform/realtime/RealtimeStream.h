#pragma once

#include "async/Completion.h"
#include "async/Task.h"

#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace zelmor {

// An asynchronous sequence of values with one consumer: a producer (the realtime client) yields
// values and finally ends it; the consumer awaits them in order. Values yielded while nobody
// waits are kept. Main thread only.
template <class T>
class RealtimeStream {
public:
    struct State {
        std::deque<T> buffered;
        bool ended = false;
        std::optional<Completion<std::optional<T>>> waiting;

        void yield(T value)
        {
            if (ended)
                return;
            if (auto waiter = std::exchange(waiting, std::nullopt))
                waiter->resolve(std::move(value));
            else
                buffered.push_back(std::move(value));
        }
        void end()
        {
            ended = true;
            if (auto waiter = std::exchange(waiting, std::nullopt))
                waiter->resolve(std::nullopt);
        }
    };

    RealtimeStream() : state_(std::make_shared<State>()) {}

    // The producer's side; the producer holds it weakly, so a dropped stream stops collecting.
    const std::shared_ptr<State>& state() const { return state_; }

    // The next value, or none once the stream has ended and every value was taken. Cancelling
    // the awaiting task ends the wait with CancellationError.
    Task<std::optional<T>> next()
    {
        auto state = state_;
        if (!state->buffered.empty()) {
            T value = std::move(state->buffered.front());
            state->buffered.pop_front();
            co_return value;
        }
        if (state->ended)
            co_return std::nullopt;
        auto wait = [&state](Completion<std::optional<T>> completion) {
            if (completion.isCancelled()) {
                completion.reject(std::make_exception_ptr(CancellationError()));
                return;
            }
            state->waiting = completion;
            std::weak_ptr<State> weak = state;
            completion.onCancel([weak, completion]() mutable {
                if (auto owner = weak.lock())
                    owner->waiting.reset();
                completion.reject(std::make_exception_ptr(CancellationError()));
            });
        };
        co_return co_await suspendUntil<std::optional<T>>(wait);
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace zelmor
