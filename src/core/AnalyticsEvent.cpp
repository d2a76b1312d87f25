/*
 * Maps each analytics event to the name and the properties the client sends. Two visitors are
 * applied with std::visit. Name has one overload per alternative, so an event added without a name
 * fails to compile. Properties has a template fallback that returns none, so an event added
 * without an overload compiles and sends no properties. Enum values go out as their raw values,
 * turned into owned strings or integers, and update triggers go out through a local switch.
 */
#include "core/AnalyticsEvent.h"

namespace zelmor {

namespace {

using namespace analytics;

// The switch has no default, so a compiler that warns on unhandled enumerators flags a new
// trigger; unknown and out-of-range values fall through to "unknown".
std::string_view triggerName(UpdateCheckTrigger trigger)
{
    switch (trigger) {
    case UpdateCheckTrigger::manual: return "manual";
    case UpdateCheckTrigger::scheduled: return "scheduled";
    case UpdateCheckTrigger::probe: return "probe";
    case UpdateCheckTrigger::unknown: break;
    }
    return "unknown";
}

// Gives the property its own copy of the text instead of a view into a raw value.
std::string text(std::string_view value)
{
    return std::string(value);
}

// Each name is a string literal, so the returned view stays valid for the whole run.
struct Name {
    std::string_view operator()(const OnboardingStarted&) const { return "onboarding_started"; }
    std::string_view operator()(const OnboardingLocationAllowed&) const { return "onboarding_location_allowed"; }
    std::string_view operator()(const OnboardingLocationDenied&) const { return "onboarding_location_denied"; }
    std::string_view operator()(const OnboardingLinkViewed&) const { return "onboarding_link_viewed"; }
    std::string_view operator()(const OnboardingDeviceLinked&) const { return "onboarding_device_linked"; }
    std::string_view operator()(const OnboardingDownloadEmailRequested&) const
    {
        return "onboarding_download_email_requested";
    }
    std::string_view operator()(const OnboardingCompleted&) const { return "onboarding_completed"; }
    std::string_view operator()(const LocationSetManually&) const { return "location_set_manually"; }
    std::string_view operator()(const LocationFallbackUsed&) const { return "location_fallback_used"; }
    std::string_view operator()(const CalculationMethodChanged&) const { return "calculation_method_changed"; }
    std::string_view operator()(const MadhabChanged&) const { return "madhab_changed"; }
    std::string_view operator()(const DisplayModeChanged&) const { return "display_mode_changed"; }
    std::string_view operator()(const PrayerPanelExpanded&) const { return "prayer_panel_expanded"; }
    std::string_view operator()(const PrayerDetailViewed&) const { return "prayer_detail_viewed"; }
    std::string_view operator()(const StickyReminderShown&) const { return "sticky_reminder_shown"; }
    std::string_view operator()(const StickyReminderDismissed&) const { return "sticky_reminder_dismissed"; }
    std::string_view operator()(const NotificationPermissionResult&) const { return "notification_permission_result"; }
    std::string_view operator()(const PrayerAdjustmentsSaved&) const { return "prayer_adjustments_saved"; }
    std::string_view operator()(const UpdateCheckStarted&) const { return "update_check_started"; }
    std::string_view operator()(const UpdateFound&) const { return "update_found"; }
    std::string_view operator()(const UpdateBadgeShown&) const { return "update_badge_shown"; }
    std::string_view operator()(const UpdateNotFound&) const { return "update_not_found"; }
    std::string_view operator()(const UpdateInstallStarted&) const { return "update_install_started"; }
    std::string_view operator()(const UpdateCheckFailed&) const { return "update_check_failed"; }
    std::string_view operator()(const UpdateInitiated&) const { return "update_initiated"; }
};

// Property names use snake case, like the event names.
struct Properties {
    // Every event without properties.
    template <class Event>
    AnalyticsProperties operator()(const Event&) const
    {
        return {};
    }
    AnalyticsProperties operator()(const LocationSetManually& e) const { return {{"location_name", e.locationName}}; }
    AnalyticsProperties operator()(const CalculationMethodChanged& e) const
    {
        // The method's raw value is text and is copied into an owned string.
        return {{"method", text(PrayerAstronomy::rawValue(e.method))}};
    }
    AnalyticsProperties operator()(const MadhabChanged& e) const
    {
        // The madhab's raw value is widened with braces, which reject narrowing, and goes out as a
        // number rather than text.
        return {{"madhab", std::int64_t{PrayerAstronomy::rawValue(e.madhab)}}};
    }
    AnalyticsProperties operator()(const DisplayModeChanged& e) const { return {{"mode", text(rawValue(e.mode))}}; }
    AnalyticsProperties operator()(const StickyReminderShown& e) const { return {{"prayer", text(rawValue(e.prayer))}}; }
    AnalyticsProperties operator()(const StickyReminderDismissed& e) const
    {
        return {{"prayer", text(rawValue(e.prayer))}};
    }
    AnalyticsProperties operator()(const NotificationPermissionResult& e) const { return {{"granted", e.granted}}; }
    AnalyticsProperties operator()(const PrayerAdjustmentsSaved& e) const
    {
        // Five signed minute offsets, one property per prayer.
        return {{"fajr_offset", e.fajrOffset},
                {"dhuhr_offset", e.dhuhrOffset},
                {"asr_offset", e.asrOffset},
                {"maghrib_offset", e.maghribOffset},
                {"isha_offset", e.ishaOffset}};
    }
    AnalyticsProperties operator()(const UpdateCheckStarted& e) const
    {
        // Example: a scheduled check sends trigger "scheduled", and an out-of-range trigger sends
        // "unknown".
        return {{"trigger", text(triggerName(e.trigger))}};
    }
    AnalyticsProperties operator()(const UpdateFound& e) const
    {
        return {{"found_version", e.foundVersion}, {"current_version", e.currentVersion}};
    }
    AnalyticsProperties operator()(const UpdateBadgeShown& e) const { return {{"found_version", e.foundVersion}}; }
    AnalyticsProperties operator()(const UpdateInstallStarted& e) const { return {{"version", e.version}}; }
    // The error description is sent as given.
    AnalyticsProperties operator()(const UpdateCheckFailed& e) const { return {{"error", e.error}}; }
    AnalyticsProperties operator()(const UpdateInitiated& e) const { return {{"found_version", e.foundVersion}}; }
};

}  // namespace

std::string_view analyticsName(const AnalyticsEvent& event)
{
    // The view points at a literal inside Name, so callers may keep it.
    return std::visit(Name{}, event);
}

AnalyticsProperties analyticsProperties(const AnalyticsEvent& event)
{
    // Empty for every event that only the template overload handles.
    return std::visit(Properties{}, event);
}

}  // namespace zelmor
