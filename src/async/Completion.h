#pragma once

#include "CancellationRegistration.h"
#include "TaskContext.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace zelmor {

// One-shot completion of an operation that a task awaits through suspendUntil(). The first
// resolve() or reject() wins; later ones, and any after the awaiting side gave up, do nothing.
// A pending completion keeps its task alive; once every copy is dropped unfinished, the task
// never resumes and is released.
template <class T>
class Completion {
public:
    struct State {
        using Outcome = std::variant<std::monostate, T, std::exception_ptr>;
        State(detail::Resumer r, Outcome* slot) : resume(std::move(r)), slot(slot) {}

        void finish(Outcome outcome)
        {
            if (finished)
                return;
            finished = true;
            registrations.clear();
            *slot = std::move(outcome);
            auto resumeTask = std::move(*resume);
            resume.reset();
            resumeTask();
        }

        std::optional<detail::Resumer> resume;  // empty once finished
        Outcome* slot;                           // in the awaiting frame, which `resume` keeps alive
        std::vector<CancellationRegistration> registrations;
        bool finished = false;
    };

    explicit Completion(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void resolve(T value) { state_->finish(std::move(value)); }
    void reject(std::exception_ptr error) { state_->finish(std::move(error)); }
    bool isCancelled() const { return state_->resume && state_->resume->context().isCancelled(); }

    // Runs `hook` if the awaiting task is cancelled before the operation finishes (at once if it
    // already is). Every hook registered stays registered until the operation finishes.
    void onCancel(std::function<void()> hook) const
    {
        if (state_->finished)
            return;
        CancellationRegistration registration(state_->resume->context(), std::move(hook));
        if (!state_->finished)  // the hook may have run at once and finished the operation
            state_->registrations.push_back(std::move(registration));
    }

private:
    std::shared_ptr<State> state_;
};

// Suspends the current task and calls start(Completion<T>); the task resumes, on a later
// turn, with the value or error the operation reports. If start throws, the task resumes
// with that error instead, and whatever the completion is told afterwards is ignored.
template <class T, class Start>
auto suspendUntil(Start start)
{
    using State = typename Completion<T>::State;
    struct Awaiter {
        Start start;
        typename State::Outcome outcome;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            auto state = std::make_shared<State>(detail::Resumer::forCurrentTask(h), &outcome);
            try {
                start(Completion<T>(state));
            } catch (...) {
                if (state->finished)
                    outcome = std::current_exception();  // its resumption is already on its way
                else
                    state->finish(std::current_exception());
            }
        }
        T await_resume()
        {
            if (auto* error = std::get_if<std::exception_ptr>(&outcome))
                std::rethrow_exception(*error);
            return std::move(std::get<T>(outcome));
        }
    };
    return Awaiter{std::move(start), {}};
}

}  // namespace zelmor
