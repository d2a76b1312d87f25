/*
 * Tracks the thread-local current task and runs each resumption with its context set. It also
 * manages cancellation hooks, completion waiters and the suspension of a sleep. cancel() runs the
 * hooks once, complete() releases the waiters, and resumeLater() posts runNow() so that every
 * resumption happens on a later turn.
 */
#include "Task.h"

namespace zelmor {
namespace detail {

namespace {
thread_local TaskContext* current = nullptr;
}

TaskContext* currentContext()
{
    return current;
}

TaskContext::~TaskContext()
{
    if (root)
        root.destroy();
}

void TaskContext::cancel()
{
    if (cancelled)
        return;
    cancelled = true;
    // The hooks are moved out before any of them run, so a hook that adds or removes hooks never
    // changes the container being iterated. cancelled is set first, so a repeated cancel() returns
    // early.
    auto hooks = std::move(hooks_);
    hooks_.clear();
    for (auto& [id, hook] : hooks)
        hook();
}

std::uint64_t TaskContext::addCancellationHook(std::function<void()> hook)
{
    hooks_.emplace_back(nextHookId_, std::move(hook));
    // Ids count up from 0. The caller keeps the returned id to pass to removeCancellationHook().
    return nextHookId_++;
}

void TaskContext::removeCancellationHook(std::uint64_t id)
{
    std::erase_if(hooks_, [id](const auto& entry) { return entry.first == id; });
}

void TaskContext::complete()
{
    done = true;
    hooks_.clear();
    // The waiters list is swapped out before the waiters run, so each waiter runs once even if it
    // registers again.
    for (auto& waiter : std::exchange(waiters_, {}))
        waiter();
}

void TaskContext::whenDone(std::function<void()> waiter)
{
    // A task that has already finished runs the waiter inline.
    if (done)
        waiter();
    else
        waiters_.push_back(std::move(waiter));
}

void TaskContext::resumeLater(std::coroutine_handle<> h)
{
    // The shared_ptr keeps the context alive until the posted resumption runs, so the context must
    // be owned by a shared_ptr.
    executor.post([self = shared_from_this(), h] { self->runNow(h); });
}

void TaskContext::runNow(std::coroutine_handle<> h)
{
    // The previous context is restored afterwards, so a nested runNow() leaves the outer task
    // current.
    TaskContext* previous = std::exchange(current, this);
    h.resume();
    current = previous;
}

}  // namespace detail

bool isCancelled()
{
    auto* context = detail::currentContext();
    return context && context->cancelled;
}

void SleepAwaiter::suspend(detail::Resumer resume)
{
    auto& context = resume.context();
    // A task that is already cancelled arms no timer; it is resumed through a posted resumption
    // with the flag set.
    if (context.cancelled) {
        *wasCancelled = true;
        resume();
        return;
    }
    // Whichever of the timer and the cancellation comes first resumes the task; the other
    // finds `finished` set. Only the timer owns the state, so a dropped timer releases the task.
    struct Sleep {
        detail::Resumer resume;
        std::shared_ptr<bool> wasCancelled;
        TimerHandle timer;
        std::uint64_t hook = 0;
        bool finished = false;
    };
    auto sleep = std::make_shared<Sleep>(Sleep{std::move(resume), wasCancelled, {}, 0, false});
    std::weak_ptr<Sleep> weak = sleep;
    // The hook holds only a weak reference, so a registered hook alone does not keep the sleep
    // alive.
    sleep->hook = context.addCancellationHook([weak] {
        auto s = weak.lock();
        if (!s || s->finished)
            return;
        s->finished = true;
        *s->wasCancelled = true;
        auto resumeTask = s->resume;
        s->timer.cancel();  // drops the timer's reference to `s`
        resumeTask();
    });
    sleep->timer = context.executor.postAfter(seconds, [sleep] {
        if (sleep->finished)
            return;
        sleep->finished = true;
        // The hook is removed when the timer fires, so a later cancel() finds nothing for this
        // finished sleep.
        sleep->resume.context().removeCancellationHook(sleep->hook);
        sleep->resume();
    });
}

}  // namespace zelmor
