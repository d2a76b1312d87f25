#pragma once

#include "notch/AnimatedValue.h"
#include "notch/Animator.h"
#include "notch/NotchLayout.h"
#include "notch/NotchState.h"

#include <optional>

namespace zelmor {

// Where the pill's animations stand at one moment: 0 idle form ... 1 hover form (a spring may
// overshoot), and the second line's opacity and vertical offset in pixels.
struct NotchPillProgress {
    double hover = 0;
    double detailsOpacity = 0;
    double detailsOffset = 0;
    friend bool operator==(const NotchPillProgress&, const NotchPillProgress&) = default;
};

// The pill's animated copy of the model's state: it only ever shows `idle` or `hover` (the hover
// form also during announcements and sticky reminders), and whether the second line is visible.
// Each change moves the drawn values along its own curve on the injected animator. Main thread
// only; one per root view, kept for its life.
class NotchPillPresentationState {
public:
    explicit NotchPillPresentationState(Animator& animator) : animator_(animator) {}

    // Takes the model's state: at once when `animated` is false (first show), else the pill grows
    // with the expand spring and the line fades in 0.12 s later, or the line fades out while the
    // pill settles. The expanded states and onboarding switch to idle at once either way.
    void apply(NotchState modelState, bool animated);

    NotchState visualState() const { return visualState_; }
    bool hoverDetailsVisible() const { return hoverDetailsVisible_; }
    NotchPillProgress progress() const;
    // From this time on the pill keeps its size (its hover form has settled).
    double sizeSettleTime() const { return hover_.settleTime(); }

private:
    using Curve = std::optional<AnimationCurve>;  // none: at once

    void setVisualState(NotchState state, const Curve& curve);
    void setHoverDetailsVisible(bool visible, const Curve& curve);
    void moveDetails(const Curve& curve);
    void move(AnimatedValue& value, double target, const Curve& curve);

    Animator& animator_;
    NotchState visualState_ = NotchState::idle;
    bool hoverDetailsVisible_ = false;
    AnimatedValue hover_{0};
    AnimatedValue detailsOpacity_{0};
    AnimatedValue detailsOffset_{NotchLayout::hoverDetailsOffset};
};

}  // namespace zelmor
