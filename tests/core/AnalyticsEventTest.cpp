/*
 * Checks that every alternative of the AnalyticsEvent variant maps to the expected wire name and
 * property map. Each case holds an event value, the name analyticsName should return, and the
 * properties analyticsProperties should build from the event's fields. Enum fields become their
 * case name as text, except the madhab, which is sent as an integer. Counts are sent as 64-bit
 * integers, flags as bools, and version or error strings are passed through unchanged.
 */
#include "core/AnalyticsEvent.h"

#include <gtest/gtest.h>

#include <set>

namespace zelmor {
namespace {

using namespace analytics;

// One table row: an event, the snake_case name expected for it, and the exact property map
// expected, empty for events without fields.
struct EventCase {
    AnalyticsEvent event;
    std::string_view name;
    AnalyticsProperties properties;
};

TEST(AnalyticsEventTest, NamesAndProperties)
{
    // MadhabChanged and UpdateCheckStarted appear twice, so both of their enum mappings are
    // checked; the set below collapses these repeats.
    const EventCase cases[] = {
        {OnboardingStarted{}, "onboarding_started", {}},
        {OnboardingLocationAllowed{}, "onboarding_location_allowed", {}},
        {OnboardingLocationDenied{}, "onboarding_location_denied", {}},
        {OnboardingLinkViewed{}, "onboarding_link_viewed", {}},
        {OnboardingDeviceLinked{}, "onboarding_device_linked", {}},
        {OnboardingDownloadEmailRequested{}, "onboarding_download_email_requested", {}},
        {OnboardingCompleted{}, "onboarding_completed", {}},
        {LocationSetManually{"Paris, France"}, "location_set_manually", {{"location_name", "Paris, France"}}},
        {LocationFallbackUsed{}, "location_fallback_used", {}},
        {CalculationMethodChanged{PrayerAstronomy::CalculationMethod::muslimWorldLeague},
         "calculation_method_changed",
         {{"method", "muslimWorldLeague"}}},
        {MadhabChanged{PrayerAstronomy::Madhab::hanafi}, "madhab_changed", {{"madhab", std::int64_t{2}}}},
        {MadhabChanged{PrayerAstronomy::Madhab::shafi}, "madhab_changed", {{"madhab", std::int64_t{1}}}},
        {DisplayModeChanged{DesktopPresentationOverride::menuBar}, "display_mode_changed", {{"mode", "menuBar"}}},
        {PrayerPanelExpanded{}, "prayer_panel_expanded", {}},
        {PrayerDetailViewed{}, "prayer_detail_viewed", {}},
        {StickyReminderShown{PrayerInfo::Kind::asr}, "sticky_reminder_shown", {{"prayer", "asr"}}},
        {StickyReminderDismissed{PrayerInfo::Kind::isha}, "sticky_reminder_dismissed", {{"prayer", "isha"}}},
        {NotificationPermissionResult{false}, "notification_permission_result", {{"granted", false}}},
        {PrayerAdjustmentsSaved{1, -2, 3, 0, 5},
         "prayer_adjustments_saved",
         {{"fajr_offset", std::int64_t{1}},
          {"dhuhr_offset", std::int64_t{-2}},
          {"asr_offset", std::int64_t{3}},
          {"maghrib_offset", std::int64_t{0}},
          {"isha_offset", std::int64_t{5}}}},
        {UpdateCheckStarted{UpdateCheckTrigger::probe}, "update_check_started", {{"trigger", "probe"}}},
        {UpdateCheckStarted{UpdateCheckTrigger::unknown}, "update_check_started", {{"trigger", "unknown"}}},
        {UpdateFound{"1.2", "1.1"}, "update_found", {{"found_version", "1.2"}, {"current_version", "1.1"}}},
        {UpdateBadgeShown{"1.2"}, "update_badge_shown", {{"found_version", "1.2"}}},
        {UpdateNotFound{}, "update_not_found", {}},
        {UpdateInstallStarted{"1.2"}, "update_install_started", {{"version", "1.2"}}},
        {UpdateCheckFailed{"offline"}, "update_check_failed", {{"error", "offline"}}},
        {UpdateInitiated{"unknown"}, "update_initiated", {{"found_version", "unknown"}}},
    };
    std::set<std::string_view> names;
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SCOPED_TRACE puts the expected name on any failure message, so a failing row can be
        // found in this long table.
        EXPECT_EQ(analyticsName(c.event), c.name);
        // Properties are compared as whole maps, so any extra key or a value of the wrong type
        // (int64 where a bool is expected) fails the row.
        EXPECT_EQ(analyticsProperties(c.event), c.properties);
        names.insert(analyticsName(c.event));
    }
    // The set must have one entry per variant alternative. An alternative left out of the table,
    // or two alternatives sharing a name, both make the set smaller and fail here.
    EXPECT_EQ(names.size(), std::variant_size_v<AnalyticsEvent>);
}

}  // namespace
}  // namespace zelmor
