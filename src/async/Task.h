#pragma once

#include "TaskContext.h"

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

// Coroutine tasks on one executor (see TaskHandle.h to start one, Sleep.h and Completion.h to wait).
//
// A task is spawned onto an executor and starts on a later turn. Every resumption after a
// suspension is posted, never run inline; so every co_await, of a nested task too, gives up
// the turn, and code that must not act on stale state compares a generation noted before
// the await with the one after it. Cancellation is cooperative: cancel() marks the task and
// fires its cancellation hooks (a pending sleep ends with CancellationError, a request is
// aborted). Nesting depth is bounded by the stack: real chains are a few tasks deep.
// Coroutine functions take their parameters by value.

namespace zelmor {

template <class T>
class Task;

namespace detail {

struct PromiseBase {
    TaskContext* context = nullptr;  // kept alive by whatever can resume the task
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept
        {
            PromiseBase& promise = h.promise();
            if (promise.continuation)
                promise.context->resumeLater(promise.continuation);
            else
                promise.context->complete(promise.error);
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void rethrowError() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v)
    {
        value.emplace(std::forward<U>(v));
    }
    T take()
    {
        rethrowError();
        return std::move(*value);
    }
    const T& peek() const
    {
        rethrowError();
        return *value;
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
    void take() { rethrowError(); }
    void peek() const { rethrowError(); }
};

}  // namespace detail

// A lazily started coroutine. Await it from another task, or spawn() it.
template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task()
    {
        if (handle_)
            handle_.destroy();
    }

    // Awaiting a task runs it as part of the awaiting task: same cancellation, same executor.
    auto operator co_await() && noexcept
    {
        struct Awaiter {
            Handle child;
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept
            {
                child.promise().context = detail::currentContext();
                child.promise().continuation = parent;
                return child;
            }
            T await_resume() { return child.promise().take(); }
        };
        return Awaiter{handle_};
    }

    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {

template <class T>
Task<T> Promise<T>::get_return_object()
{
    return Task<T>(std::coroutine_handle<Promise>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object()
{
    return Task<void>(std::coroutine_handle<Promise>::from_promise(*this));
}

}  // namespace detail
}  // namespace zelmor
