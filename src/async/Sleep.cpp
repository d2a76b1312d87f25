#include "Sleep.h"

#include "CancellationRegistration.h"

namespace zelmor {

namespace {

// Whichever of the timer and the cancellation comes first resumes the task; the other finds
// `finished` set. Only the timer owns the sleep, so a dropped timer releases the task.
struct Sleep {
    detail::Resumer resume;
    std::shared_ptr<bool> wasCancelled;
    TimerHandle timer;
    CancellationRegistration registration;
    bool finished = false;

    void wake(bool cancelled)
    {
        if (finished)
            return;
        finished = true;
        *wasCancelled = cancelled;
        auto resumeTask = resume;
        registration.reset();
        timer.cancel();  // may drop the timer's reference to this sleep
        resumeTask();
    }
};

}  // namespace

void SleepAwaiter::await_suspend(std::coroutine_handle<> h)
{
    auto resume = detail::Resumer::forCurrentTask(h);
    auto& context = resume.context();
    if (context.isCancelled()) {
        *wasCancelled_ = true;
        resume();
        return;
    }
    auto sleep = std::make_shared<Sleep>(Sleep{std::move(resume), wasCancelled_, {}, {}, false});
    sleep->timer = context.executor().postAfter(seconds_, [sleep] { sleep->wake(false); });
    sleep->registration = CancellationRegistration(context, [weak = std::weak_ptr<Sleep>(sleep)] {
        if (auto s = weak.lock())
            s->wake(true);
    });
}

void SleepAwaiter::await_resume() const
{
    if (*wasCancelled_)
        throw CancellationError();
}

}  // namespace zelmor
