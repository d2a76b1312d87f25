#pragma once

#include "async/Executor.h"
#include "async/ScopedTimer.h"
#include "notch/AnimationCurve.h"
#include "notch/NotchState.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zelmor {

// When the root view shows its expanded content: opening from the pill hides it at once and
// reveals it 0.1 s later (fading in over 0.2 s), unless the state changed again meanwhile;
// from onboarding it fades in at once; moving between the two expanded pages keeps it; any
// other state fades it out over 0.05 s. Main thread only.
class NotchRootReveal {
public:
    // `onChange` gets the new visibility and its curve (none: at once).
    using Change = std::function<void(bool visible, std::optional<EaseCurve> curve)>;

    NotchRootReveal(Executor& executor, Change onChange) : executor_(executor), onChange_(std::move(onChange)) {}
    NotchRootReveal(const NotchRootReveal&) = delete;
    NotchRootReveal& operator=(const NotchRootReveal&) = delete;

    // First show: visible in the expanded states, without animation.
    void appear(NotchState state);
    void update(NotchState oldState, NotchState newState);

    bool expandedContentVisible() const { return visible_; }
    std::int64_t revealGeneration() const { return generation_; }

    static constexpr EaseCurve revealAnimation{EaseCurve::Kind::out, 0.2, 0};
    static constexpr EaseCurve removalAnimation{EaseCurve::Kind::in, 0.05, 0};
    static constexpr double revealDelay = 0.1;

private:
    void reveal(std::int64_t generation);
    void set(bool visible, std::optional<EaseCurve> curve);

    Executor& executor_;
    Change onChange_;
    bool visible_ = false;
    std::int64_t generation_ = 0;
    NotchState state_ = NotchState::idle;
    ScopedTimer pendingReveal_;
};

}  // namespace zelmor
