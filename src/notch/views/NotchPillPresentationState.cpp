/*
 * Maps the model's states onto the pill's two forms and animates hover progress, the second line's
 * opacity and its offset toward them. Every setter ends in move, which skips redundant animations
 * and either starts a curve or jumps. The order of the two setters in apply decides which curve
 * the details end up on.
 */
#include "NotchPillPresentationState.h"

#include "notch/NotchLayout.h"

namespace zelmor {

void NotchPillPresentationState::apply(NotchState modelState, bool animated)
{
    switch (modelState) {
    case NotchState::hover:
    case NotchState::announcing:
    case NotchState::stickyReminder:
        setVisualState(NotchState::hover, animated ? Curve(NotchAnimation::expand) : Curve());
        // Called second, so the details move on the fade-in curve rather than the expand spring
        // that setVisualState just gave them.
        setHoverDetailsVisible(true, animated ? Curve(NotchLayout::hoverDetailsInAnimation) : Curve());
        return;
    case NotchState::idle:
        // Hidden first, so the details fade out on their own curve; the settle spring's
        // moveDetails then finds their targets unchanged and leaves them on it.
        setHoverDetailsVisible(false, animated ? Curve(NotchLayout::hoverDetailsOutAnimation) : Curve());
        setVisualState(NotchState::idle, animated ? Curve(NotchLayout::pillSettleSpring) : Curve());
        return;
    case NotchState::expanded:
    case NotchState::expandedDetail:
    case NotchState::onboarding:
        setHoverDetailsVisible(false, Curve());
        setVisualState(NotchState::idle, Curve());
        return;
    }
}

NotchPillProgress NotchPillPresentationState::progress() const
{
    const double now = animator_.now();
    return {hover_.valueAt(now), detailsOpacity_.valueAt(now), detailsOffset_.valueAt(now)};
}

void NotchPillPresentationState::setVisualState(NotchState state, const Curve& curve)
{
    visualState_ = state;
    move(hover_, state == NotchState::hover ? 1 : 0, curve);
    moveDetails(curve);
}

void NotchPillPresentationState::setHoverDetailsVisible(bool visible, const Curve& curve)
{
    hoverDetailsVisible_ = visible;
    moveDetails(curve);
}

// The line shows only in the hover form; hidden it waits 5 pixels up, except while the form is
// idle but the line still counts as visible.
void NotchPillPresentationState::moveDetails(const Curve& curve)
{
    const bool hover = visualState_ == NotchState::hover;
    const bool shown = hover && hoverDetailsVisible_;
    move(detailsOpacity_, shown ? 1 : 0, curve);
    move(detailsOffset_, shown || (!hover && hoverDetailsVisible_) ? 0 : NotchLayout::hoverDetailsOffset, curve);
}

// A value whose target does not change keeps the curve it is on.
void NotchPillPresentationState::move(AnimatedValue& value, double target, const Curve& curve)
{
    // Skips when the target is unchanged and either a curve is given, so a running animation is
    // not restarted, or the value already rests there; without a curve an unsettled value still
    // jumps.
    if (value.target() == target && (curve || value.valueAt(animator_.now()) == target))
        return;
    if (curve)
        animator_.animate(value, target, *curve);
    else
        value.jump(target);
}

}  // namespace zelmor
