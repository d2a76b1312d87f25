#include "TaskContext.h"

#include "CancellationRegistration.h"

#include <utility>

namespace zelmor {
namespace detail {

namespace {
thread_local TaskContext* current = nullptr;
}

TaskContext* currentContext()
{
    return current;
}

TaskContext::TaskContext(Executor& executor, std::coroutine_handle<> root)
    : executor_(executor), executorLifetime_(executor.lifetime()), root_(root)
{
}

TaskContext::~TaskContext()
{
    if (root_)
        root_.destroy();
    const bool unreadError = error_ && !outcomeRead_;
    if (unreadError && !executorLifetime_.expired()) {
        try {
            std::rethrow_exception(error_);
        } catch (const CancellationError&) {
            // the expected end of a cancelled task
        } catch (...) {
            executor_.reportUnhandledError(error_);
        }
    }
}

void TaskContext::cancel()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    // A hook may end its operation and so unregister others: run what is still registered.
    while (!hooks_.empty()) {
        auto hook = std::move(hooks_.begin()->second);
        hooks_.erase(hooks_.begin());
        if (executorLifetime_.expired())
            hook();
        else
            executor_.runGuarded(hook);
    }
}

void TaskContext::complete(std::exception_ptr error)
{
    done_ = true;
    error_ = std::move(error);
    dropHooks();
    for (auto& waiter : std::exchange(waiters_, {}))
        waiter();
}

void TaskContext::resumeLater(std::coroutine_handle<> h)
{
    if (executorLifetime_.expired())
        return;  // nothing will run this task again; dropping the lease releases it
    executor_.post([lease = lease(), h] { lease->context().runNow(h); });
}

std::shared_ptr<ResumeLease> TaskContext::lease()
{
    auto existing = lease_.lock();
    if (existing)
        return existing;
    auto fresh = std::make_shared<ResumeLease>(shared_from_this());
    lease_ = fresh;
    return fresh;
}

void TaskContext::runNow(std::coroutine_handle<> h)
{
    TaskContext* previous = std::exchange(current, this);
    h.resume();
    current = previous;
}

void TaskContext::addWaiter(std::function<void()> waiter)
{
    if (done_) {
        waiter();
    } else if (abandoned_) {
        // This task never finishes, so neither does the wait: the waiter is released too. Not
        // here, inside its own suspension, but on a later turn.
        if (!executorLifetime_.expired())
            executor_.post([released = std::move(waiter)] {});
    } else {
        waiters_.push_back(std::move(waiter));
    }
}

void TaskContext::forgetCancellation()
{
    cancellable_ = false;
    dropHooks();
}

std::uint64_t TaskContext::addHook(std::function<void()> hook)
{
    hooks_.emplace(nextHookId_, std::move(hook));
    return nextHookId_++;
}

void TaskContext::dropHooks()
{
    // A hook may own the last reference to its registration, whose end erases from hooks_.
    auto hooks = std::exchange(hooks_, {});
}

void TaskContext::abandon()
{
    if (done_)
        return;
    abandoned_ = true;
    dropHooks();
    if (auto root = std::exchange(root_, {}))
        root.destroy();
    waiters_.clear();  // the tasks waiting for us are released in turn
}

}  // namespace detail

bool isCancelled()
{
    auto* context = detail::currentContext();
    return context && context->isCancelled();
}

CancellationRegistration::CancellationRegistration(detail::TaskContext& context, std::function<void()> hook)
{
    if (context.isCancelled()) {
        hook();
        return;
    }
    if (!context.cancellable_)
        return;
    context_ = context.weak_from_this();
    id_ = context.addHook(std::move(hook));
}

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : context_(std::exchange(other.context_, {})), id_(other.id_)
{
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        context_ = std::exchange(other.context_, {});
        id_ = other.id_;
    }
    return *this;
}

void CancellationRegistration::reset()
{
    if (auto context = std::exchange(context_, {}).lock())
        context->removeHook(id_);
}

}  // namespace zelmor
