#pragma once

#include "Executor.h"

#include <functional>
#include <memory>

namespace zelmor {

// An action requested any number of times in one turn runs once, on a later turn, after every
// request of that turn. Requests pending when the object is destroyed never run.
class OncePerTurn {
public:
    OncePerTurn(Executor& executor, std::function<void()> action)
        : executor_(executor), state_(std::make_shared<State>(State{std::move(action), false})) {}

    void request()
    {
        if (state_->pending)
            return;
        state_->pending = true;
        executor_.post([weak = std::weak_ptr<State>(state_)] {
            if (auto state = weak.lock()) {
                state->pending = false;
                state->action();
            }
        });
    }

private:
    struct State {
        std::function<void()> action;
        bool pending;
    };

    Executor& executor_;
    std::shared_ptr<State> state_;
};

}  // namespace zelmor
