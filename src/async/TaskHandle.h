#pragma once

#include "Task.h"

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace zelmor {

class TaskScope;

namespace detail {

// Shared by the copies of one task's handles; when the last goes, nobody can cancel the task.
class HandleLink {
public:
    explicit HandleLink(std::shared_ptr<TaskContext> context) : context_(std::move(context)) {}
    ~HandleLink() { context_->forgetCancellation(); }
    TaskContext& context() const { return *context_; }

private:
    std::shared_ptr<TaskContext> context_;
};

}  // namespace detail

// Refers to a spawned task: cancel it, ask whether it finished, or await its outcome.
// Dropping a handle does not cancel the task. An empty handle (default-made) refers to none:
// cancel() does nothing, result() and co_await throw std::logic_error.
//
// Cancelling a task that awaits another task's handle does not cut that wait short: the
// awaited task may be shared, and its own owner cancels it.
template <class T = void>
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel() const
    {
        if (link_)
            link_->context().cancel();
    }
    bool isCancelled() const { return link_ && link_->context().isCancelled(); }
    bool isDone() const { return link_ && link_->context().isDone(); }
    explicit operator bool() const { return link_ != nullptr; }

    // The outcome of a finished task: its value, or its error rethrown.
    decltype(auto) result() const
    {
        if (!isDone())
            throw std::logic_error("the task has not finished");
        link_->context().markOutcomeRead();
        return handle_.promise().peek();
    }

    auto operator co_await() const
    {
        if (!link_)
            throw std::logic_error("awaiting an empty task handle");
        struct Awaiter {
            TaskHandle target;
            bool await_ready() noexcept { return target.isDone(); }
            void await_suspend(std::coroutine_handle<> waiter)
            {
                target.link_->context().addWaiter(detail::Resumer::forCurrentTask(waiter));
            }
            T await_resume()
            {
                if constexpr (std::is_void_v<T>)
                    target.result();
                else
                    return T(target.result());
            }
        };
        return Awaiter{*this};
    }

private:
    template <class U>
    friend TaskHandle<U> spawn(Executor&, Task<U>);
    friend class TaskScope;

    std::shared_ptr<detail::HandleLink> link_;
    typename Task<T>::Handle handle_;
};

// Starts the task on a later turn of `executor`.
template <class T>
TaskHandle<T> spawn(Executor& executor, Task<T> task)
{
    auto handle = task.release();
    auto context = std::make_shared<detail::TaskContext>(executor, handle);
    handle.promise().context = context.get();
    context->resumeLater(handle);
    TaskHandle<T> result;
    result.link_ = std::make_shared<detail::HandleLink>(std::move(context));
    result.handle_ = handle;
    return result;
}

}  // namespace zelmor
