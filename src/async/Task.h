#pragma once

#include "Executor.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

// Coroutine tasks on one executor.
//
// A task is spawned onto an executor and starts on a later turn. Every resumption after a
// suspension is posted, never run inline. A task lives for as long as something can still
// resume it or a handle refers to it; dropping every reference destroys its frame.
// Cancellation is cooperative: cancel() marks the task and fires its cancellation hooks
// (a pending sleep ends with CancellationError, a request is aborted).

namespace zelmor {

struct CancellationError : std::runtime_error {
    CancellationError() : std::runtime_error("task cancelled") {}
};

namespace detail {

class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    explicit TaskContext(Executor& executor) : executor(executor) {}
    ~TaskContext();
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    void cancel();
    std::uint64_t addCancellationHook(std::function<void()> hook);
    void removeCancellationHook(std::uint64_t id);

    void complete();
    void whenDone(std::function<void()> waiter);

    // Posts h.resume() with this task as the current one.
    void resumeLater(std::coroutine_handle<> h);
    void runNow(std::coroutine_handle<> h);

    Executor& executor;
    bool cancelled = false;
    bool done = false;
    std::coroutine_handle<> root;

private:
    std::uint64_t nextHookId_ = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> hooks_;
    std::vector<std::function<void()>> waiters_;
};

TaskContext* currentContext();

// Keeps a suspended task alive and resumes it once, on a later turn.
class Resumer {
public:
    Resumer(std::shared_ptr<TaskContext> context, std::coroutine_handle<> handle)
        : context_(std::move(context)), handle_(handle) {}
    // Only awaiters call this: they run inside a task, so there is a current one.
    static Resumer forCurrentTask(std::coroutine_handle<> handle)
    {
        return Resumer(currentContext()->shared_from_this(), handle);
    }
    void operator()() const { context_->resumeLater(handle_); }
    TaskContext& context() const { return *context_; }

private:
    std::shared_ptr<TaskContext> context_;
    std::coroutine_handle<> handle_;
};

struct PromiseBase {
    TaskContext* context = nullptr;  // owned by whoever holds the task alive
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
                promise.context->complete();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct Promise;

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
struct Promise : PromiseBase {
    std::optional<T> value;

    Task<T> get_return_object() { return Task<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
    template <class U>
    void return_value(U&& v)
    {
        value.emplace(std::forward<U>(v));
    }
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
    const T& peek() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object() { return Task<void>(std::coroutine_handle<Promise>::from_promise(*this)); }
    void return_void() {}
    void take()
    {
        if (error)
            std::rethrow_exception(error);
    }
    void peek() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

}  // namespace detail

// Refers to a spawned task: cancel it, ask whether it finished, or await its outcome.
// Dropping a handle does not cancel the task.
template <class T = void>
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel() const
    {
        if (context_)
            context_->cancel();
    }
    bool isCancelled() const { return context_ && context_->cancelled; }
    bool isDone() const { return context_ && context_->done; }
    explicit operator bool() const { return context_ != nullptr; }

    // The outcome of a finished task: its value, or its error rethrown.
    decltype(auto) result() const
    {
        if (!isDone())
            throw std::logic_error("the task has not finished");
        return handle_.promise().peek();
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter {
            TaskHandle target;
            bool await_ready() noexcept { return target.context_->done; }
            void await_suspend(std::coroutine_handle<> waiter)
            {
                target.context_->whenDone(detail::Resumer::forCurrentTask(waiter));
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

    std::shared_ptr<detail::TaskContext> context_;
    typename Task<T>::Handle handle_;
};

// Starts the task on a later turn of `executor`.
template <class T>
TaskHandle<T> spawn(Executor& executor, Task<T> task)
{
    auto context = std::make_shared<detail::TaskContext>(executor);
    auto handle = task.release();
    handle.promise().context = context.get();
    context->root = handle;
    context->resumeLater(handle);
    TaskHandle<T> result;
    result.context_ = std::move(context);
    result.handle_ = handle;
    return result;
}

// True inside a task that has been cancelled; false outside any task.
bool isCancelled();

// Suspends the current task for `seconds` on its executor. Ends early with
// CancellationError when the task is (or already was) cancelled.
struct SleepAwaiter {
    double seconds;
    std::shared_ptr<bool> wasCancelled = std::make_shared<bool>(false);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { suspend(detail::Resumer::forCurrentTask(h)); }
    void await_resume() const
    {
        if (*wasCancelled)
            throw CancellationError();
    }

private:
    void suspend(detail::Resumer resume);
};

inline SleepAwaiter sleepFor(double seconds)
{
    return SleepAwaiter{seconds};
}

// One-shot completion of an operation that a task awaits through suspendUntil().
template <class T>
class Completion {
public:
    struct State {
        using Outcome = std::variant<std::monostate, T, std::exception_ptr>;
        State(detail::Resumer r, Outcome* slot) : resume(std::move(r)), slot(slot) {}
        detail::Resumer resume;
        Outcome* slot;  // in the awaiting frame, which `resume` keeps alive
        std::optional<std::uint64_t> hook;
        bool finished = false;
    };

    explicit Completion(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void resolve(T value) { finish(std::move(value)); }
    void reject(std::exception_ptr error) { finish(std::move(error)); }
    bool isCancelled() const { return state_->resume.context().cancelled; }

    // Runs `hook` if the awaiting task is cancelled before the operation finishes.
    void onCancel(std::function<void()> hook) const
    {
        auto& context = state_->resume.context();
        if (context.cancelled) {
            hook();
            return;
        }
        state_->hook = context.addCancellationHook(std::move(hook));
    }

private:
    template <class V>
    void finish(V&& outcome)
    {
        if (state_->finished)
            return;
        state_->finished = true;
        if (state_->hook)
            state_->resume.context().removeCancellationHook(*state_->hook);
        *state_->slot = std::forward<V>(outcome);
        state_->resume();
    }

    std::shared_ptr<State> state_;
};

// Suspends the current task and calls start(Completion<T>); the task resumes, on a later
// turn, with the value or error the operation reports. If every copy of the completion is
// dropped unfinished, the task never resumes and is released.
// Name a `start` lambda that captures anything non-trivial before awaiting: GCC 12 destroys
// non-trivial temporaries of a co_await operand twice.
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
            start(Completion<T>(std::make_shared<State>(detail::Resumer::forCurrentTask(h), &outcome)));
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
