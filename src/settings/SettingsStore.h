#pragma once

#include "astronomy/CalculationParameters.h"
#include "astronomy/PrayerAdjustments.h"
#include "core/DesktopPresentationOverride.h"
#include "core/PrayerCalculationSettings.h"
#include "core/PrayerNotificationCopyPayload.h"
#include "core/PrayerNotificationPreferences.h"
#include "platform/settings/UserDefaults.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The persisted keys. Other components read "pending_update_version" on the defaults directly.
namespace SettingsKey {
inline constexpr std::string_view calculationMethod = "calculation_method";
inline constexpr std::string_view regionalDefaultsCountryCode = "regional_defaults_country_code";
inline constexpr std::string_view madhab = "madhab";
inline constexpr std::string_view highLatitudeRule = "high_latitude_rule";
inline constexpr std::string_view shafaq = "shafaq";
inline constexpr std::string_view adjustmentFajr = "adj_fajr";
inline constexpr std::string_view adjustmentDhuhr = "adj_dhuhr";
inline constexpr std::string_view adjustmentAsr = "adj_asr";
inline constexpr std::string_view adjustmentMaghrib = "adj_maghrib";
inline constexpr std::string_view adjustmentIsha = "adj_isha";
inline constexpr std::string_view use24HourClock = "use_24_hour_clock";
inline constexpr std::string_view launchAtLogin = "launch_at_login";
inline constexpr std::string_view notificationMasterEnabled = "notif_master_enabled";
inline constexpr std::string_view notificationStartPrefix = "notif_start_";  // followed by the prayer's raw value
inline constexpr std::string_view stickyReminderEnabled = "sticky_reminder_enabled";
inline constexpr std::string_view onboardingCompletedVersion = "onboarding_completed_version";
inline constexpr std::string_view manualLatitude = "manual_lat";
inline constexpr std::string_view manualLongitude = "manual_lon";
inline constexpr std::string_view manualLocationLabel = "manual_location_label";
inline constexpr std::string_view desktopPresentationOverride = "desktop_presentation_override";
inline constexpr std::string_view cachedPrayerNotificationCopy = "cached_prayer_notification_copy";
inline constexpr std::string_view lastPrayerNotificationCopyRefreshAt = "last_prayer_notification_copy_refresh_at";
inline constexpr std::string_view lastUpdateProbeAt = "last_update_probe_at";
inline constexpr std::string_view lastUpdateCheckAt = "last_update_check_at";  // any kind of check
inline constexpr std::string_view pendingUpdateVersion = "pending_update_version";
}  // namespace SettingsKey

// The user's settings and the app's small persisted state, typed, over the user defaults.
// Nothing is cached: every read goes to the defaults, every write straight through, and no
// change is announced. Unusable stored values read as their defaults. Main thread only.
class SettingsStore {
public:
    // What a region prays by while the user has chosen nothing.
    struct RegionalDefaults {
        PrayerAstronomy::CalculationMethod method = PrayerAstronomy::CalculationMethod::muslimWorldLeague;
        PrayerAstronomy::Madhab madhab = PrayerAstronomy::Madhab::shafi;
        friend bool operator==(const RegionalDefaults&, const RegionalDefaults&) = default;
    };

    // A prayer moves by at most a day either way; a stored adjustment beyond it is unusable.
    static constexpr int widestPrayerAdjustmentMinutes = 1440;

    explicit SettingsStore(UserDefaults& defaults) : defaults_(defaults) {}

    // Why `value` is unusable under `key` although of a readable kind (an adjustment beyond a
    // day), or none. The defaults file drops such an entry as it drops an unreadable one.
    static std::optional<std::string> unusableEntryReason(std::string_view key, const UserDefaultsValue& value);

    UserDefaults& defaults() const { return defaults_; }

    // The country code is trimmed and upper-cased first; none or an unknown one gives
    // Muslim World League and Shafi.
    static RegionalDefaults regionalDefaults(std::optional<std::string_view> countryCode);

    PrayerAstronomy::CalculationMethod calculationMethod() const;
    PrayerAstronomy::Madhab madhab() const;
    // None means automatic.
    std::optional<PrayerAstronomy::HighLatitudeRule> highLatitudeRule() const;
    PrayerAstronomy::Shafaq shafaq() const;
    // Sunrise is never adjusted; an adjustment beyond a day reads as 0.
    PrayerAstronomy::PrayerAdjustments prayerAdjustments() const;
    // The five above together.
    PrayerCalculationSettings prayerCalculationSettings() const;
    bool use24HourClock() const;
    bool launchAtLogin() const;
    PrayerNotificationPreferences notificationPreferences() const;
    // The stored Boolean, or `defaultValue` when there is none.
    bool boolValue(std::string_view key, bool defaultValue) const;
    bool isOnboardingComplete() const;
    // A manual place exists only when both coordinates do.
    std::optional<double> manualLatitude() const;
    std::optional<double> manualLongitude() const;
    std::optional<std::string> manualPlaceLabel() const;
    DesktopPresentationOverride desktopPresentationOverride() const;
    // None when nothing is cached or the cached data no longer decodes.
    std::optional<PrayerNotificationCopyPayload> cachedPrayerNotificationCopy() const;
    std::optional<double> lastPrayerNotificationCopyRefreshAt() const;
    std::optional<double> lastUpdateProbeAt() const;
    // When the updater last checked the feed, for whatever reason; its daily check counts from it.
    std::optional<double> lastUpdateCheckAt() const;

    void setCalculationMethod(PrayerAstronomy::CalculationMethod method);
    void setMadhab(PrayerAstronomy::Madhab madhab);
    // None (automatic) removes the key.
    void setHighLatitudeRule(std::optional<PrayerAstronomy::HighLatitudeRule> rule);
    void setShafaq(PrayerAstronomy::Shafaq shafaq);
    // An adjustment beyond a day is not stored: its key keeps what it held.
    void setPrayerAdjustments(const PrayerAstronomy::PrayerAdjustments& adjustments);
    void setUse24HourClock(bool use24HourClock);
    void setLaunchAtLogin(bool launchAtLogin);
    void setStickyReminderEnabled(bool enabled);
    // Writes all six prayers; a prayer the preferences leave out is stored as off.
    void setNotificationPreferences(const PrayerNotificationPreferences& preferences);
    void markOnboardingComplete();
    void resetOnboarding();
    void setManualLocation(double latitude, double longitude, const std::string& label);
    void clearManualLocation();
    void setDesktopPresentationOverride(DesktopPresentationOverride presentation);
    // Stores the trimmed, upper-cased code; a blank code or none removes the key.
    void setRegionalDefaultsCountryCode(std::optional<std::string_view> countryCode);
    // None, or a payload that cannot be encoded, removes the cached copy.
    void setCachedPrayerNotificationCopy(const std::optional<PrayerNotificationCopyPayload>& payload);
    void setLastPrayerNotificationCopyRefreshAt(std::optional<double> date);
    void setLastUpdateProbeAt(std::optional<double> date);
    void setLastUpdateCheckAt(std::optional<double> date);

private:
    RegionalDefaults storedRegionalDefaults() const;
    std::optional<double> finiteDouble(std::string_view key) const;
    void setOrRemoveDate(std::string_view key, std::optional<double> date);

    UserDefaults& defaults_;
};

}  // namespace zelmor
