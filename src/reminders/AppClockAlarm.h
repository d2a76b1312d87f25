#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "async/OncePerTurn.h"
#include "async/Sleep.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "async/WithOwner.h"
#include "core/AppClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zelmor {

namespace detail {
inline double alarmDate(double date)
{
    return date;
}
template <class Moment>
double alarmDate(const Moment& moment)
{
    return moment.date;
}
}  // namespace detail

// One sleeping task armed for the next moment on the application clock, re-armed when an input
// changes. The owner says which moment comes next (`plan`; none: nothing to wait for) and what
// happens at it (`fire`, called with the moment no longer armed). An equal moment keeps its task,
// another replaces it. `Moment` is the date itself (a double) or a value with a `date` member,
// compared with ==. Main thread only. Destroying the alarm cancels its task: `fire` never runs
// afterwards. The executor and the clock must outlive it.
template <class Moment>
class AppClockAlarm {
public:
    AppClockAlarm(Executor& executor, AppClock& clock, std::function<std::optional<Moment>()> plan,
                  std::function<void(const Moment&)> fire)
        : executor_(executor), clock_(clock), plan_(std::move(plan)),
          state_(std::make_shared<State>(State{clock, std::move(fire), std::nullopt, {}})),
          inputsChanged_(executor, [this] {
              if (isObserving_)
                  rearmAfresh();
          })
    {
    }
    ~AppClockAlarm() { disarm(); }
    AppClockAlarm(const AppClockAlarm&) = delete;
    AppClockAlarm& operator=(const AppClockAlarm&) = delete;

    // Arms the planned moment, keeps the task of an equal one, or disarms when none is planned.
    void rearm()
    {
        const auto moment = plan_();
        if (!moment) {
            disarm();
            return;
        }
        if (moment == state_->armed)
            return;
        state_->task.cancel();
        state_->armed = moment;
        state_->task = spawn(executor_, sleepThenFire(state_, *moment));
    }

    // Forgetting the moment first replaces the task even for the same moment: a fresh delay,
    // after the clock moved or the computer slept.
    void rearmAfresh()
    {
        state_->armed.reset();
        rearm();
    }

    void disarm()
    {
        state_->task.cancel();
        state_->task = {};
        state_->armed.reset();
    }

    // From now on, writes of the inputs or of the clock re-arm afresh. Several written in one turn
    // re-arm once, after all their observers ran. The inputs' observers call inputChanged().
    void beginObserving(std::vector<Subscription> inputs)
    {
        if (isObserving_)
            return;
        isObserving_ = true;
        inputs_ = std::move(inputs);
        inputs_.push_back(clock_.changeID.observe([this](std::int64_t) { inputChanged(); }));
    }
    void inputChanged() { inputsChanged_.request(); }
    bool isObserving() const { return isObserving_; }

    // Stops observing and disarms.
    void stop()
    {
        isObserving_ = false;
        inputs_.clear();
        disarm();
    }

    const std::optional<Moment>& armed() const { return state_->armed; }

private:
    // What the armed task reaches, held weakly.
    struct State {
        AppClock& clock;
        std::function<void(const Moment&)> fire;
        std::optional<Moment> armed;
        TaskHandle<> task;
    };

    static Task<> sleepThenFire(std::weak_ptr<State> weakState, Moment moment)
    {
        const auto delay = withOwner(weakState, [&](const State& state) {
            return state.clock.realDelay(detail::alarmDate(moment));
        }).value_or(std::nullopt);
        if (!delay)
            co_return;  // gone, or the clock is paused: its next change re-arms
        // A moment already past when the task starts fires at once.
        if (*delay > 0) {
            try {
                co_await sleepFor(*delay);
            } catch (const CancellationError&) {
            }
        }
        if (isCancelled())
            co_return;
        withOwner(weakState, [&](State& state) {
            state.task = {};  // the task that fires ends by itself
            state.armed.reset();
            state.fire(moment);
        });
    }

    Executor& executor_;
    AppClock& clock_;
    std::function<std::optional<Moment>()> plan_;
    std::shared_ptr<State> state_;
    bool isObserving_ = false;
    OncePerTurn inputsChanged_;
    std::vector<Subscription> inputs_;
};

}  // namespace zelmor
