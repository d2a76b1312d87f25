/*
 * Keeps the expanded page's artwork state. Each play or replay records the transition kind and
 * raises one of two counters, which the view hands on to the artwork as triggers. The three event
 * handlers decide from the notch state and the current kind when a play happens. The subtitle
 * prefers a running sticky countdown to the timeline's next-prayer headline.
 */
#include "State3ExpandedPage.h"

#include "notch/NotchTexts.h"

namespace zelmor {

PrayerInfo::Kind State3ExpandedPage::predecessor(Kind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // Adding the size before subtracting one keeps the unsigned index from wrapping: index 0 maps
    // to the last kind in the cycle.
    return allPrayerKinds[(index + allPrayerKinds.size() - 1) % allPrayerKinds.size()];
}

void State3ExpandedPage::appear(NotchState state, std::optional<Kind> displayCurrentKind)
{
    // Set even when nothing plays, so the configured artwork matches the snapshot from the start.
    transitionKind_ = displayCurrentKind.value_or(Kind::fajr);
    if (state == NotchState::expanded && displayCurrentKind)
        playTransition(*displayCurrentKind);
}

void State3ExpandedPage::stateChanged(NotchState oldState, NotchState newState, std::optional<Kind> displayCurrentKind)
{
    const bool fromPillOrOnboarding =
        oldState == NotchState::idle || oldState == NotchState::hover || oldState == NotchState::onboarding;
    if (newState == NotchState::expanded && fromPillOrOnboarding && displayCurrentKind)
        playTransition(*displayCurrentKind);
}

void State3ExpandedPage::displayKindChanged(std::optional<Kind> displayCurrentKind, NotchState state)
{
    if (displayCurrentKind && state == NotchState::expanded)
        playTransition(*displayCurrentKind);
}

void State3ExpandedPage::playTransition(Kind kind)
{
    transitionKind_ = kind;
    // Only the change matters: the artwork reacts to the counter moving, not to its value.
    ++imageTrigger_;
}

void State3ExpandedPage::replayTransition(Kind kind)
{
    transitionKind_ = kind;
    ++bounceTrigger_;
}

std::optional<std::string> stickyCountdownText(std::optional<PrayerInfo::Kind> stickyReminderPrayer,
                                               std::optional<double> stickyReminderTargetDate, double now)
{
    if (!stickyReminderPrayer || !stickyReminderTargetDate)
        return std::nullopt;
    // When the duration yields no text, the countdown reads "in now".
    const auto remaining = compactDurationTextWithSeconds(*stickyReminderTargetDate - now);
    return std::string(displayName(*stickyReminderPrayer)) + " in " + remaining.value_or("now");
}

std::string subtitleText(const PrayerTimelineValues& timeline, std::optional<PrayerInfo::Kind> stickyReminderPrayer,
                         std::optional<double> stickyReminderTargetDate)
{
    return stickyCountdownText(stickyReminderPrayer, stickyReminderTargetDate, timeline.now)
        .value_or(timeline.nextPrayerHeadline());
}

}  // namespace zelmor
