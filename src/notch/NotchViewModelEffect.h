/*
 * Names the work the view model's reducer hands back after an event. Commands are quick
 * synchronous writes to settings, analytics, the desktop account and the two timers. Effects are
 * navigation, haptics, lookups and timer starts, some of which wait. Each family is gathered into
 * one variant wrapper, and a Reduction holds one ordered list of each. Commands compare by value;
 * effects have no equality.
 */
#pragma once

// Private to the view model's sources: what its reducer returns. The commands are performed by
// send() before it returns, in order; the effects run afterwards, in order, in one task.

#include "notch/NotchViewModel.h"

#include <optional>
#include <variant>
#include <vector>

namespace zelmor {

namespace command {
// Settings writes.
struct StoreCalculationMethod {
    PrayerAstronomy::CalculationMethod method;
    friend bool operator==(const StoreCalculationMethod&, const StoreCalculationMethod&) = default;
};
// Stores only the madhab value. Any recalculation comes later, when a schedule is next computed
// and the settings are read again.
struct StoreMadhab {
    PrayerAstronomy::Madhab madhab;
    friend bool operator==(const StoreMadhab&, const StoreMadhab&) = default;
};
struct StoreHighLatitudeRule {
    std::optional<PrayerAstronomy::HighLatitudeRule> rule;  // none: automatic, the key removed
    friend bool operator==(const StoreHighLatitudeRule&, const StoreHighLatitudeRule&) = default;
};
struct StoreShafaq {
    PrayerAstronomy::Shafaq shafaq;
    friend bool operator==(const StoreShafaq&, const StoreShafaq&) = default;
};
struct StoreUse24HourClock {
    bool enabled;
    friend bool operator==(const StoreUse24HourClock&, const StoreUse24HourClock&) = default;
};
// Stores the preference only. Registering the login item is the separate SetLoginItem effect.
struct StoreLaunchAtLogin {
    bool enabled;
    friend bool operator==(const StoreLaunchAtLogin&, const StoreLaunchAtLogin&) = default;
};
struct StoreDesktopPresentationOverride {
    DesktopPresentationOverride mode;
    friend bool operator==(const StoreDesktopPresentationOverride&, const StoreDesktopPresentationOverride&) = default;
};
struct StoreStickyReminderEnabled {
    bool enabled;
    friend bool operator==(const StoreStickyReminderEnabled&, const StoreStickyReminderEnabled&) = default;
};
struct StoreNotificationPreferences {
    PrayerNotificationPreferences preferences;
    friend bool operator==(const StoreNotificationPreferences&, const StoreNotificationPreferences&) = default;
};
// Takes no data. The struct's type alone is the instruction, so the defaulted equality makes any
// two of these equal.
struct MarkOnboardingComplete {
    friend bool operator==(const MarkOnboardingComplete&, const MarkOnboardingComplete&) = default;
};
struct ResetOnboarding {
    friend bool operator==(const ResetOnboarding&, const ResetOnboarding&) = default;
};
struct ClearManualLocation {
    friend bool operator==(const ClearManualLocation&, const ClearManualLocation&) = default;
};

// The rest: analytics, the account, the two timers.
struct CaptureAnalytics {
    AnalyticsEvent event;
    // The same event is the same name with the same properties.
    friend bool operator==(const CaptureAnalytics& a, const CaptureAnalytics& b)
    {
        return analyticsName(a.event) == analyticsName(b.event)
            && analyticsProperties(a.event) == analyticsProperties(b.event);
    }
};
// Does nothing when the model has no desktop account.
struct QueuePreferenceSync {
    friend bool operator==(const QueuePreferenceSync&, const QueuePreferenceSync&) = default;
};
// Cancelling is a command, while starting is an effect. Commands run before any effect of the same
// reduction, so a cancel always comes before a restart that the same event asks for.
struct CancelAnnounceTimer {
    friend bool operator==(const CancelAnnounceTimer&, const CancelAnnounceTimer&) = default;
};
struct CancelStickyReminderTimer {
    friend bool operator==(const CancelStickyReminderTimer&, const CancelStickyReminderTimer&) = default;
};
}  // namespace command

// Defaulted equality on the variant first compares which alternative is held, then the payloads.
// Two commands of different kinds are never equal.
struct NotchViewModel::Command {
    std::variant<command::StoreCalculationMethod, command::StoreMadhab, command::StoreHighLatitudeRule,
                 command::StoreShafaq, command::StoreUse24HourClock, command::StoreLaunchAtLogin,
                 command::StoreDesktopPresentationOverride, command::StoreStickyReminderEnabled,
                 command::StoreNotificationPreferences, command::MarkOnboardingComplete, command::ResetOnboarding,
                 command::ClearManualLocation, command::CaptureAnalytics, command::QueuePreferenceSync,
                 command::CancelAnnounceTimer, command::CancelStickyReminderTimer>
        value;
    // Every alternative needs its own operator==, or this defaulted comparison does not compile.
    friend bool operator==(const Command&, const Command&) = default;
};

namespace effect {
// Moved into the resolver. A newer pick or location change stops it before it applies anything.
struct ResolveManualLocation { LocationResult result; };
struct SetLoginItem { bool enabled; };
// The preferences are stored and synced only if the user grants authorization.
struct RequestNotificationAuthorizationThenEnable { PrayerNotificationPreferences preferences; };
// Skipped while a refresh is already running, not queued.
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
// Arms a fixed five-second timer in real time. Each start replaces the stored timer handle.
struct StartAnnounceTimer {};
// Re-arms the timer from the stored target date. No timer is set when there is no target or the
// clock gives no real delay.
struct StartStickyReminderTimer {};
}  // namespace effect

// Has no equality, so effect payloads need none. Each alternative needs a case in execute() to
// compile.
struct NotchViewModel::Effect {
    std::variant<effect::ResolveManualLocation, effect::SetLoginItem, effect::RequestNotificationAuthorizationThenEnable,
                 effect::RefreshPrayerTimes, effect::PerformHoverHaptic, effect::RequestManualLocation,
                 effect::OnboardingComplete, effect::OpenAbout, effect::OpenAdjustments, effect::OpenDesktopPairing,
                 effect::SignOutDesktopAccount, effect::OpenUpdateWindow, effect::DesktopPresentationOverrideChanged,
                 effect::RefreshDesktopAccount, effect::Quit, effect::SyncNotifications, effect::PresentPanelExternally,
                 effect::StartAnnounceTimer, effect::StartStickyReminderTimer>
        value;
};

// What one event asks of the world besides the model's own fields.
struct NotchViewModel::Reduction {
    // Performed synchronously, in list order.
    std::vector<Command> commands;
    // An empty list spawns no task. Otherwise the effects run one after another, and the run stops
    // once the model is gone.
    std::vector<Effect> effects;
};

}  // namespace zelmor
