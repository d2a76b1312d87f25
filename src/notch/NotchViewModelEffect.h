#pragma once

// Private to the view model's sources: the effects its reducer returns.

#include "notch/NotchViewModel.h"

#include <variant>

namespace zelmor {

namespace effect {
struct ResolveManualLocation { LocationResult result; };
struct SetLoginItem { bool enabled; };
struct RequestNotificationAuthorizationThenEnable { PrayerNotificationPreferences preferences; };
struct RefreshPrayerTimes {};
struct PerformHoverHaptic {};
struct RequestManualLocation {};
struct OnboardingComplete {};
struct OpenAbout {};
struct OpenAdjustments {};
struct OpenDesktopPairing {};
struct SignOutDesktopAccount {};
struct OpenUpdateWindow {};
struct DesktopPresentationOverrideChanged {};
struct RefreshDesktopAccount {};
struct Quit {};
struct SyncNotifications {};
struct PresentPanelExternally {};
struct StartAnnounceTimer {};
struct StartStickyReminderTimer {};
}  // namespace effect

struct NotchViewModel::Effect {
    std::variant<effect::ResolveManualLocation, effect::SetLoginItem, effect::RequestNotificationAuthorizationThenEnable,
                 effect::RefreshPrayerTimes, effect::PerformHoverHaptic, effect::RequestManualLocation,
                 effect::OnboardingComplete, effect::OpenAbout, effect::OpenAdjustments, effect::OpenDesktopPairing,
                 effect::SignOutDesktopAccount, effect::OpenUpdateWindow, effect::DesktopPresentationOverrideChanged,
                 effect::RefreshDesktopAccount, effect::Quit, effect::SyncNotifications, effect::PresentPanelExternally,
                 effect::StartAnnounceTimer, effect::StartStickyReminderTimer>
        value;
};

}  // namespace zelmor
