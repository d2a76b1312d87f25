#pragma once

#include "Executor.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// What a spawned task shares with everything that can resume, await or cancel it.
//
// Ownership: a task's frame lives while something can still resume it (a Resumer: a posted
// resumption, a timer, a pending completion, a task waiting for it to finish). When the last
// Resumer goes while the task is unfinished, the task is abandoned: its frame is destroyed and
// the tasks waiting for it, then or later, are released in turn. Handles keep the outcome, not the frame.

namespace zelmor {

struct CancellationError : std::runtime_error {
    CancellationError() : std::runtime_error("task cancelled") {}
};

// True inside a task that has been cancelled; false outside any task.
bool isCancelled();

class CancellationRegistration;

namespace detail {

class ResumeLease;

class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    TaskContext(Executor& executor, std::coroutine_handle<> root);
    ~TaskContext();
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    Executor& executor() const { return executor_; }
    bool isCancelled() const { return cancelled_; }
    bool isDone() const { return done_; }
    // Nothing can resume it any more: it never finishes.
    bool isAbandoned() const { return abandoned_; }

    // Marks the task cancelled and runs every hook once; what a hook throws is reported.
    void cancel();
    // Called by the root frame as it finishes, with the error it ended with (if any).
    void complete(std::exception_ptr error);
    // The outcome was read by someone: its error no longer counts as unhandled.
    void markOutcomeRead() { outcomeRead_ = true; }

    // Posts h.resume() with this task as the current one, keeping the task alive until it runs.
    void resumeLater(std::coroutine_handle<> h);
    std::shared_ptr<ResumeLease> lease();
    void runNow(std::coroutine_handle<> h);

    // Resumes `waiter` once this task finishes (on a later turn); held until then. A task already
    // abandoned never finishes: its new waiters are released at once.
    void addWaiter(std::function<void()> waiter);

    // Nobody can call cancel() any more: drop the hooks and keep no new ones.
    void forgetCancellation();

private:
    friend class ResumeLease;
    friend class zelmor::CancellationRegistration;

    std::uint64_t addHook(std::function<void()> hook);
    void removeHook(std::uint64_t id) { hooks_.erase(id); }
    void dropHooks();
    void abandon();

    Executor& executor_;
    std::weak_ptr<const void> executorLifetime_;
    std::coroutine_handle<> root_;
    std::weak_ptr<ResumeLease> lease_;
    bool cancelled_ = false;
    bool done_ = false;
    bool abandoned_ = false;
    bool cancellable_ = true;
    bool outcomeRead_ = false;
    std::exception_ptr error_;
    std::uint64_t nextHookId_ = 0;
    std::map<std::uint64_t, std::function<void()>> hooks_;
    std::vector<std::function<void()>> waiters_;
};

TaskContext* currentContext();

// Shared by every Resumer of one task; the last one to go abandons an unfinished task.
class ResumeLease {
public:
    explicit ResumeLease(std::shared_ptr<TaskContext> context) : context_(std::move(context)) {}
    ~ResumeLease() { context_->abandon(); }
    TaskContext& context() const { return *context_; }

private:
    std::shared_ptr<TaskContext> context_;
};

// Keeps a suspended task alive and resumes it once, on a later turn.
class Resumer {
public:
    // Only awaiters call this: they run inside a task, so there is a current one.
    static Resumer forCurrentTask(std::coroutine_handle<> handle)
    {
        return Resumer(currentContext()->lease(), handle);
    }
    void operator()() const { lease_->context().resumeLater(handle_); }
    TaskContext& context() const { return lease_->context(); }

private:
    Resumer(std::shared_ptr<ResumeLease> lease, std::coroutine_handle<> handle)
        : lease_(std::move(lease)), handle_(handle) {}

    std::shared_ptr<ResumeLease> lease_;
    std::coroutine_handle<> handle_;
};

}  // namespace detail
}  // namespace zelmor
