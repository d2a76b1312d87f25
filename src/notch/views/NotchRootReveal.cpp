/*
 * Tracks whether the expanded content shows and reports only real changes through the callback; a
 * generation counter makes delayed reveals stale once the state moves on.
 */
#include "NotchRootReveal.h"

namespace zelmor {

void NotchRootReveal::appear(NotchState state)
{
    state_ = state;
    set(isExpanded(state), std::nullopt);
}

void NotchRootReveal::update(NotchState oldState, NotchState newState)
{
    state_ = newState;
    // Bumped on every update, so a reveal posted earlier sees a mismatch and does nothing.
    const std::int64_t generation = ++generation_;
    if (!isExpanded(newState)) {
        set(false, removalAnimation);
        return;
    }
    if (isExpanded(oldState))
        return;
    if (oldState == NotchState::onboarding) {
        set(true, revealAnimation);
        return;
    }
    // The shape starts growing first; a newer change within the delay makes this reveal stale.
    set(false, std::nullopt);
    pendingReveal_ = executor_.postAfter(revealDelay, [this, generation] { reveal(generation); });
}

void NotchRootReveal::reveal(std::int64_t generation)
{
    if (generation == generation_ && isExpanded(state_))
        set(true, revealAnimation);
}

void NotchRootReveal::set(bool visible, std::optional<EaseCurve> curve)
{
    // Only a change in visibility reaches onChange, so repeated hides are silent.
    const bool changed = visible != visible_;
    visible_ = visible;
    if (changed && onChange_)
        onChange_(visible, curve);
}

}  // namespace zelmor
