/*
 * Gives a test-side transition table for the notch's presentation states, worked out on its own.
 * It has an event enum, an array that lets a caller iterate every event, and printable names for
 * events and states. tableMove maps a state, an event and whether a sticky reminder is active to
 * the next state, or to none where the state stays.
 */
#pragma once

#include "notch/NotchState.h"

#include <optional>

namespace zelmor::notchtest {

// The presentation events whose moves the transition table gives.
enum class TableEvent {
    enterHover,
    exitHover,
    toggleExpanded,
    collapse,
    toggleDetail,
    presentExpanded,
    prayerAnnounceTimedOut,
    markStickyPrayerPrayed,
    showOnboarding,
    completeOnboarding,  // with a place known
};

// Must hold every TableEvent enumerator, because a loop over this array reaches only what is
// listed here.
inline constexpr TableEvent allTableEvents[] = {
    TableEvent::enterHover,      TableEvent::exitHover,          TableEvent::toggleExpanded,
    TableEvent::collapse,        TableEvent::toggleDetail,       TableEvent::presentExpanded,
    TableEvent::prayerAnnounceTimedOut, TableEvent::markStickyPrayerPrayed, TableEvent::showOnboarding,
    TableEvent::completeOnboarding,
};

inline const char* name(TableEvent event)
{
    switch (event) {
    case TableEvent::enterHover: return "enterHover";
    case TableEvent::exitHover: return "exitHover";
    case TableEvent::toggleExpanded: return "toggleExpanded";
    case TableEvent::collapse: return "collapse";
    case TableEvent::toggleDetail: return "toggleDetail";
    case TableEvent::presentExpanded: return "presentExpanded";
    case TableEvent::prayerAnnounceTimedOut: return "prayerAnnounceTimedOut";
    case TableEvent::markStickyPrayerPrayed: return "markStickyPrayerPrayed";
    case TableEvent::showOnboarding: return "showOnboarding";
    case TableEvent::completeOnboarding: return "completeOnboarding";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer.
    return "";
}

inline const char* name(NotchState state)
{
    switch (state) {
    case NotchState::idle: return "idle";
    case NotchState::hover: return "hover";
    case NotchState::announcing: return "announcing";
    case NotchState::stickyReminder: return "stickyReminder";
    case NotchState::expanded: return "expanded";
    case NotchState::expandedDetail: return "expandedDetail";
    case NotchState::onboarding: return "onboarding";
    }
    return "";
}

// The state after `event` in `from`, written out from the table on its own: none where the table
// has "—" (the state stays). `sticky`: a sticky reminder is active, so resting is stickyReminder.
inline std::optional<NotchState> tableMove(NotchState from, TableEvent event, bool sticky)
{
    using S = NotchState;
    // The state a panel falls back to on closing or leaving hover: stickyReminder while a sticky
    // reminder is active, else idle.
    const S resting = sticky ? S::stickyReminder : S::idle;
    // True for the four states in which the panel is not open; expanded, expandedDetail and
    // onboarding count as open.
    const bool collapsed = from == S::idle || from == S::hover || from == S::announcing || from == S::stickyReminder;
    switch (event) {
    case TableEvent::enterHover:
        if (from == S::idle || from == S::announcing || from == S::stickyReminder)
            return S::hover;
        return std::nullopt;
    case TableEvent::exitHover:
        return from == S::hover ? std::optional(resting) : std::nullopt;
    case TableEvent::toggleExpanded:
        // Never none: from hover it gives expanded, and from expanded with sticky set it gives
        // stickyReminder.
        return collapsed ? S::expanded : resting;
    case TableEvent::collapse:
        // Gives resting from every state, idle included, so idle to idle counts as a move and not
        // as "—".
        return resting;
    case TableEvent::toggleDetail:
        if (from == S::expanded)
            return S::expandedDetail;
        if (from == S::expandedDetail)
            return S::expanded;
        return std::nullopt;
    case TableEvent::presentExpanded:
        return collapsed ? std::optional(S::expanded) : std::nullopt;
    case TableEvent::prayerAnnounceTimedOut:
        return from == S::announcing ? std::optional(resting) : std::nullopt;
    case TableEvent::markStickyPrayerPrayed:
        // Depends only on sticky and not on from: with sticky false it gives none, even in
        // stickyReminder.
        return sticky ? std::optional(S::idle) : std::nullopt;
    case TableEvent::showOnboarding:
        return S::onboarding;
    case TableEvent::completeOnboarding:
        return S::expanded;
    }
    // Reached only by an event outside the listed enumerators.
    return std::nullopt;
}

}  // namespace zelmor::notchtest
