/*
 * Declares the closed set of analytics events as a std::variant of small structs, one per event.
 * Each struct's fields are the values of that event's properties, and events without properties
 * are empty structs. The two functions declared at the end map an event to the name and properties
 * sent. An event needs its struct, a place in AnalyticsEvent and a name overload; its properties
 * default to none.
 */
#pragma once

#include "astronomy/CalculationParameters.h"
#include "core/DesktopPresentationOverride.h"
#include "core/PrayerInfo.h"
#include "platform/analytics/AnalyticsClient.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace zelmor {

// What set off an update check.
enum class UpdateCheckTrigger { manual, scheduled, probe, unknown };

// The product-analytics events the application sends, each with the values of its properties.
namespace analytics {
struct OnboardingStarted {};
struct OnboardingLocationAllowed {};
struct OnboardingLocationDenied {};
struct OnboardingLinkViewed {};
struct OnboardingDeviceLinked {};
struct OnboardingDownloadEmailRequested {};
struct OnboardingCompleted {};
// Sent unchanged under location_name.
struct LocationSetManually {
    std::string locationName;
};
struct LocationFallbackUsed {};
// Sent as the method's raw value, as text, under method.
struct CalculationMethodChanged {
    PrayerAstronomy::CalculationMethod method;
};
// Sent as an integer under madhab.
struct MadhabChanged {
    PrayerAstronomy::Madhab madhab;
};
// Sent as the raw value of the override, as text, under mode.
struct DisplayModeChanged {
    DesktopPresentationOverride mode;
};
struct PrayerPanelExpanded {};
struct PrayerDetailViewed {};
// The prayer goes out as its raw value under prayer, both for shown and for dismissed.
struct StickyReminderShown {
    PrayerInfo::Kind prayer;  // the coming prayer
};
struct StickyReminderDismissed {
    PrayerInfo::Kind prayer;
};
struct NotificationPermissionResult {
    bool granted;
};
// Signed, so an offset may be negative; each goes out under its prayer's name with an _offset
// suffix.
struct PrayerAdjustmentsSaved {  // minutes
    std::int64_t fajrOffset;
    std::int64_t dhuhrOffset;
    std::int64_t asrOffset;
    std::int64_t maghribOffset;
    std::int64_t ishaOffset;
};
// Sent by name under trigger; unknown and out-of-range values both map to "unknown".
struct UpdateCheckStarted {
    UpdateCheckTrigger trigger;
};
// Both versions are sent as given, under found_version and current_version.
struct UpdateFound {
    std::string foundVersion;
    std::string currentVersion;
};
struct UpdateBadgeShown {
    std::string foundVersion;
};
struct UpdateNotFound {};
struct UpdateInstallStarted {
    std::string version;
};
// Sent under error.
struct UpdateCheckFailed {
    std::string error;  // the error's description
};
// Sent under found_version, like UpdateBadgeShown.
struct UpdateInitiated {
    std::string foundVersion;  // "unknown" when no version is pending
};
}  // namespace analytics

using AnalyticsEvent = std::variant<
    analytics::OnboardingStarted, analytics::OnboardingLocationAllowed, analytics::OnboardingLocationDenied,
    analytics::OnboardingLinkViewed, analytics::OnboardingDeviceLinked, analytics::OnboardingDownloadEmailRequested,
    analytics::OnboardingCompleted, analytics::LocationSetManually, analytics::LocationFallbackUsed,
    analytics::CalculationMethodChanged, analytics::MadhabChanged, analytics::DisplayModeChanged,
    analytics::PrayerPanelExpanded, analytics::PrayerDetailViewed, analytics::StickyReminderShown,
    analytics::StickyReminderDismissed, analytics::NotificationPermissionResult, analytics::PrayerAdjustmentsSaved,
    analytics::UpdateCheckStarted, analytics::UpdateFound, analytics::UpdateBadgeShown, analytics::UpdateNotFound,
    analytics::UpdateInstallStarted, analytics::UpdateCheckFailed, analytics::UpdateInitiated>;

// The name sent, in snake case: "onboarding_started", "calculation_method_changed", ...
std::string_view analyticsName(const AnalyticsEvent& event);
// The event's properties by name; empty for an event without any.
AnalyticsProperties analyticsProperties(const AnalyticsEvent& event);

}  // namespace zelmor
