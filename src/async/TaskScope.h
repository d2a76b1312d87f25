#pragma once

#include "Executor.h"
#include "Task.h"
#include "TaskHandle.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zelmor {

// Owns the tasks it spawned: destroying the scope cancels every one still running, so a task cannot
// outlive the object that started it (the tasks still hold that object weakly, and see the
// cancellation on their next resumption). Ended tasks are let go at the next spawn, so a long-lived
// scope holds only what may still run. Handles it returns may be kept, cancelled or dropped as usual.
// Main thread only; the executor must outlive the scope.
class TaskScope {
public:
    explicit TaskScope(Executor& executor) : executor_(executor) {}
    ~TaskScope()
    {
        // A cancellation hook may spawn again; that task is cancelled too.
        while (!tasks_.empty()) {
            for (const auto& task : std::exchange(tasks_, {})) {
                if (!task->context().isDone())
                    task->context().cancel();
            }
        }
    }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts the task on a later turn of the scope's executor, as zelmor::spawn does.
    template <class T>
    TaskHandle<T> spawn(Task<T> task)
    {
        forgetEnded();
        TaskHandle<T> handle = zelmor::spawn(executor_, std::move(task));
        tasks_.push_back(handle.link_);
        return handle;
    }

    // The tasks held: those not known to have ended.
    std::size_t size() const { return tasks_.size(); }

private:
    void forgetEnded()
    {
        std::erase_if(tasks_, [](const auto& task) {
            return task->context().isDone() || task->context().isAbandoned();
        });
    }

    Executor& executor_;
    std::vector<std::shared_ptr<detail::HandleLink>> tasks_;
};

}  // namespace zelmor
