#pragma once

namespace zelmor {

// What the notch shows. The first four are the collapsed states, the next two the expanded ones.
enum class NotchState {
    idle,            // the pill around the notch with the countdown
    hover,           // the pill widened under the pointer
    announcing,      // the pill with a short line about a prayer
    stickyReminder,  // the pill held open in the last minutes before a prayer
    expanded,        // the panel's first page: the current prayer and its artwork
    expandedDetail,  // the panel's second page: the day's prayers
    onboarding,      // the first-run flow fills the panel
};

constexpr bool isCollapsed(NotchState state)
{
    return state == NotchState::idle || state == NotchState::hover || state == NotchState::announcing
        || state == NotchState::stickyReminder;
}

constexpr bool isExpanded(NotchState state)
{
    return state == NotchState::expanded || state == NotchState::expandedDetail;
}

}  // namespace zelmor
