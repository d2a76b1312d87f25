/*
 * Reads and writes typed settings over a key-value defaults store. Every getter returns a default
 * when its key is absent or holds a value it cannot use. The calculation method and madhab fall
 * back to the defaults of the stored country code, and other settings fall back to fixed values.
 * Writers encode values into their stored forms, normalise country codes, drop out-of-range
 * adjustments and remove a key when given nothing, so a later read falls back again.
 */
#include "settings/SettingsStore.h"

#include "core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zelmor {

using PrayerAstronomy::CalculationMethod;
using PrayerAstronomy::HighLatitudeRule;
using PrayerAstronomy::Madhab;
using PrayerAstronomy::PrayerAdjustments;
using PrayerAstronomy::Shafaq;

namespace {

// Compared with the stored completed version; changing it makes every earlier completion read as
// not complete.
constexpr std::string_view onboardingVersion = "2";

struct Region {
    std::string_view countryCode;
    SettingsStore::RegionalDefaults defaults;
};

// Searched in order by regionalDefaults; the codes are upper case because lookups use normalised
// codes.
constexpr std::array regions{
    Region{"US", {CalculationMethod::northAmerica, Madhab::shafi}},
    Region{"CA", {CalculationMethod::northAmerica, Madhab::shafi}},
    Region{"SA", {CalculationMethod::ummAlQura, Madhab::shafi}},
    Region{"AE", {CalculationMethod::dubai, Madhab::shafi}},
    Region{"QA", {CalculationMethod::qatar, Madhab::shafi}},
    Region{"KW", {CalculationMethod::kuwait, Madhab::shafi}},
    Region{"PK", {CalculationMethod::karachi, Madhab::hanafi}},
    Region{"IN", {CalculationMethod::karachi, Madhab::hanafi}},
    Region{"BD", {CalculationMethod::karachi, Madhab::hanafi}},
    Region{"SG", {CalculationMethod::singapore, Madhab::shafi}},
    Region{"MY", {CalculationMethod::singapore, Madhab::shafi}},
    Region{"ID", {CalculationMethod::singapore, Madhab::shafi}},
    Region{"BN", {CalculationMethod::singapore, Madhab::shafi}},
    Region{"EG", {CalculationMethod::egyptian, Madhab::shafi}},
    Region{"TR", {CalculationMethod::turkey, Madhab::hanafi}},
    Region{"IR", {CalculationMethod::tehran, Madhab::shafi}},
};

// The country code as it is stored and compared; none when nothing is left of it.
std::optional<std::string> normalisedCountryCode(std::optional<std::string_view> countryCode)
{
    // Absent, empty or all-whitespace input gives none; anything else gives the trimmed code
    // upper-cased, so " us " matches "US".
    if (!countryCode)
        return std::nullopt;
    const auto code = trimmingWhitespace(*countryCode);
    if (code.empty())
        return std::nullopt;
    // The result is an owned string, so it does not depend on the input's lifetime.
    return upperCased(code);
}

std::string notificationStartKey(PrayerInfo::Kind kind)
{
    // The per-prayer switch key is the prefix followed by the kind's raw value.
    return std::string(SettingsKey::notificationStartPrefix) + std::string(rawValue(kind));
}

// Listed in the same order as the minutes array in setPrayerAdjustments, which pairs the two by
// index; Sunrise has no key.
constexpr std::array adjustmentKeys{SettingsKey::adjustmentFajr, SettingsKey::adjustmentDhuhr,
                                    SettingsKey::adjustmentAsr, SettingsKey::adjustmentMaghrib,
                                    SettingsKey::adjustmentIsha};

bool isUsableAdjustment(std::int64_t minutes)
{
    // The range is inclusive on both sides.
    return minutes >= -SettingsStore::widestPrayerAdjustmentMinutes &&
           minutes <= SettingsStore::widestPrayerAdjustmentMinutes;
}

}  // namespace

SettingsStore::RegionalDefaults SettingsStore::regionalDefaults(std::optional<std::string_view> countryCode)
{
    if (const auto code = normalisedCountryCode(countryCode)) {
        for (const auto& region : regions) {
            if (region.countryCode == *code)
                return region.defaults;
        }
    }
    // Any code not in the table, or no code at all, gets the default-constructed RegionalDefaults.
    return RegionalDefaults{};
}

SettingsStore::RegionalDefaults SettingsStore::storedRegionalDefaults() const
{
    const auto code = defaults_.stringValue(SettingsKey::regionalDefaultsCountryCode);
    // The stored code is read at each call, so a change of country takes effect on the next read
    // of method or madhab.
    return regionalDefaults(code ? std::optional<std::string_view>(*code) : std::nullopt);
}

CalculationMethod SettingsStore::calculationMethod() const
{
    if (const auto raw = defaults_.stringValue(SettingsKey::calculationMethod)) {
        // A stored name that no method carries is treated like no stored value.
        if (const auto method = PrayerAstronomy::fromRawValue<CalculationMethod>(*raw))
            return *method;
    }
    return storedRegionalDefaults().method;
}

Madhab SettingsStore::madhab() const
{
    // The madhab is stored as its integer raw value and matched against every case; an integer
    // that no case has falls back to the regional default.
    if (const auto raw = defaults_.integerValue(SettingsKey::madhab)) {
        for (auto madhab : PrayerAstronomy::allCases<Madhab>) {
            if (PrayerAstronomy::rawValue(madhab) == *raw)
                return madhab;
        }
    }
    return storedRegionalDefaults().madhab;
}

std::optional<HighLatitudeRule> SettingsStore::highLatitudeRule() const
{
    const auto raw = defaults_.stringValue(SettingsKey::highLatitudeRule);
    // Here an absent or unknown value means no rule, not a default one.
    return raw ? PrayerAstronomy::fromRawValue<HighLatitudeRule>(*raw) : std::nullopt;
}

Shafaq SettingsStore::shafaq() const
{
    const auto raw = defaults_.stringValue(SettingsKey::shafaq);
    // An absent or unknown value falls back to Shafaq::general.
    return (raw ? PrayerAstronomy::fromRawValue<Shafaq>(*raw) : std::nullopt).value_or(Shafaq::general);
}

// Gives a reason only for an integer stored under one of the five adjustment keys and outside the
// widest range; every other key or type passes.
std::optional<std::string> SettingsStore::unusableEntryReason(std::string_view key, const UserDefaultsValue& value)
{
    const auto* minutes = std::get_if<std::int64_t>(&value);
    if (!minutes || isUsableAdjustment(*minutes) || std::ranges::find(adjustmentKeys, key) == adjustmentKeys.end())
        return std::nullopt;
    // The message names the stored minutes and the widest allowed value.
    return "an adjustment of " + std::to_string(*minutes) + " minutes, beyond " +
           std::to_string(widestPrayerAdjustmentMinutes) + " either way";
}

PrayerAdjustments SettingsStore::prayerAdjustments() const
{
    // A countdown of days is no use to anyone: such a number is as unusable as text.
    const auto minutes = [this](std::string_view key) {
        const auto value = defaults_.integerValue(key).value_or(0);
        // An absent key reads 0, and the cast is exact because the value has just been checked
        // against the range.
        return isUsableAdjustment(value) ? static_cast<int>(value) : 0;
    };
    // Sunrise has no stored adjustment and is always 0.
    return PrayerAdjustments{
        .fajr = minutes(SettingsKey::adjustmentFajr),
        .sunrise = 0,
        .dhuhr = minutes(SettingsKey::adjustmentDhuhr),
        .asr = minutes(SettingsKey::adjustmentAsr),
        .maghrib = minutes(SettingsKey::adjustmentMaghrib),
        .isha = minutes(SettingsKey::adjustmentIsha),
    };
}

PrayerCalculationSettings SettingsStore::prayerCalculationSettings() const
{
    return {calculationMethod(), madhab(), highLatitudeRule(), shafaq(), prayerAdjustments()};
}

bool SettingsStore::use24HourClock() const
{
    // An absent key means a 12-hour clock.
    return defaults_.boolValue(SettingsKey::use24HourClock, false);
}

bool SettingsStore::launchAtLogin() const
{
    // An absent key means launch at login is on.
    return defaults_.boolValue(SettingsKey::launchAtLogin, true);
}

PrayerNotificationPreferences SettingsStore::notificationPreferences() const
{
    auto preferences = PrayerNotificationPreferences::defaults();
    // Each kind's switch falls back to its value in the defaults when its key is absent.
    for (auto kind : allPrayerKinds)
        preferences.start[kind] = defaults_.boolValue(notificationStartKey(kind), preferences.isEnabled(kind));
    preferences.masterEnabled = defaults_.boolValue(SettingsKey::notificationMasterEnabled, preferences.masterEnabled);
    return preferences;
}

bool SettingsStore::boolValue(std::string_view key, bool defaultValue) const
{
    // A plain pass-through for keys without a typed getter; the caller chooses the default.
    return defaults_.boolValue(key, defaultValue);
}

bool SettingsStore::isOnboardingComplete() const
{
    // An absent key or any other version string reads as not complete.
    return defaults_.stringValue(SettingsKey::onboardingCompletedVersion) == onboardingVersion;
}

// NaN and infinity are no place on earth.
std::optional<double> SettingsStore::finiteDouble(std::string_view key) const
{
    const auto value = defaults_.doubleValue(key);
    // A stored NaN or infinity reads as absent, the same as a missing key.
    return value && std::isfinite(*value) ? value : std::nullopt;
}

std::optional<double> SettingsStore::manualLatitude() const
{
    return finiteDouble(SettingsKey::manualLatitude);
}

std::optional<double> SettingsStore::manualLongitude() const
{
    return finiteDouble(SettingsKey::manualLongitude);
}

std::optional<std::string> SettingsStore::manualPlaceLabel() const
{
    return defaults_.stringValue(SettingsKey::manualLocationLabel);
}

DesktopPresentationOverride SettingsStore::desktopPresentationOverride() const
{
    const auto raw = defaults_.stringValue(SettingsKey::desktopPresentationOverride);
    const auto presentation = raw ? zelmor::desktopPresentationOverride(*raw) : std::nullopt;
    // An absent or unrecognised value falls back to automatic.
    return presentation.value_or(DesktopPresentationOverride::automatic);
}

std::optional<PrayerNotificationCopyPayload> SettingsStore::cachedPrayerNotificationCopy() const
{
    const auto data = defaults_.dataValue(SettingsKey::cachedPrayerNotificationCopy);
    if (!data)
        return std::nullopt;
    try {
        return decodePrayerNotificationCopyPayload(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    } catch (const PrayerNotificationCopyDecodingError&) {
        return std::nullopt;  // the copy store fetches a fresh one; the stale data stays until then
    }
}

std::optional<double> SettingsStore::lastPrayerNotificationCopyRefreshAt() const
{
    return defaults_.dateValue(SettingsKey::lastPrayerNotificationCopyRefreshAt);
}

std::optional<double> SettingsStore::lastUpdateProbeAt() const
{
    return defaults_.dateValue(SettingsKey::lastUpdateProbeAt);
}

std::optional<double> SettingsStore::lastUpdateCheckAt() const
{
    return defaults_.dateValue(SettingsKey::lastUpdateCheckAt);
}

void SettingsStore::setCalculationMethod(CalculationMethod method)
{
    // Methods are stored by their raw name and madhabs by their raw integer, so the two readers
    // parse different types.
    defaults_.setString(SettingsKey::calculationMethod, std::string(PrayerAstronomy::rawValue(method)));
}

void SettingsStore::setMadhab(Madhab madhab)
{
    defaults_.setInteger(SettingsKey::madhab, PrayerAstronomy::rawValue(madhab));
}

void SettingsStore::setHighLatitudeRule(std::optional<HighLatitudeRule> rule)
{
    // Removing the key on none makes highLatitudeRule read none again.
    if (rule)
        defaults_.setString(SettingsKey::highLatitudeRule, std::string(PrayerAstronomy::rawValue(*rule)));
    else
        defaults_.removeValue(SettingsKey::highLatitudeRule);
}

void SettingsStore::setShafaq(Shafaq shafaq)
{
    defaults_.setString(SettingsKey::shafaq, std::string(PrayerAstronomy::rawValue(shafaq)));
}

void SettingsStore::setPrayerAdjustments(const PrayerAdjustments& adjustments)
{
    const std::array minutes{adjustments.fajr, adjustments.dhuhr, adjustments.asr, adjustments.maghrib,
                             adjustments.isha};
    // An out-of-range value is skipped, so its key keeps whatever it held before; Sunrise is never
    // written.
    for (std::size_t i = 0; i < adjustmentKeys.size(); ++i)
        if (isUsableAdjustment(minutes[i]))
            defaults_.setInteger(adjustmentKeys[i], minutes[i]);
}

void SettingsStore::setUse24HourClock(bool use24HourClock)
{
    defaults_.setBool(SettingsKey::use24HourClock, use24HourClock);
}

void SettingsStore::setLaunchAtLogin(bool launchAtLogin)
{
    defaults_.setBool(SettingsKey::launchAtLogin, launchAtLogin);
}

void SettingsStore::setStickyReminderEnabled(bool enabled)
{
    defaults_.setBool(SettingsKey::stickyReminderEnabled, enabled);
}

void SettingsStore::setNotificationPreferences(const PrayerNotificationPreferences& preferences)
{
    defaults_.setBool(SettingsKey::notificationMasterEnabled, preferences.masterEnabled);
    // Writes every kind, enabled or not, so the stored switches no longer fall back to the
    // defaults afterwards.
    for (auto kind : allPrayerKinds)
        defaults_.setBool(notificationStartKey(kind), preferences.isEnabled(kind));
}

void SettingsStore::markOnboardingComplete()
{
    // Writes the current version, which isOnboardingComplete accepts until onboardingVersion
    // changes.
    defaults_.setString(SettingsKey::onboardingCompletedVersion, std::string(onboardingVersion));
}

void SettingsStore::resetOnboarding()
{
    // After removal, isOnboardingComplete reads false.
    defaults_.removeValue(SettingsKey::onboardingCompletedVersion);
}

void SettingsStore::setManualLocation(double latitude, double longitude, const std::string& label)
{
    defaults_.setDouble(SettingsKey::manualLatitude, latitude);
    defaults_.setDouble(SettingsKey::manualLongitude, longitude);
    defaults_.setString(SettingsKey::manualLocationLabel, label);
}

void SettingsStore::clearManualLocation()
{
    // Clearing all three makes manualLatitude and manualLongitude read none.
    defaults_.removeValue(SettingsKey::manualLatitude);
    defaults_.removeValue(SettingsKey::manualLongitude);
    defaults_.removeValue(SettingsKey::manualLocationLabel);
}

void SettingsStore::setDesktopPresentationOverride(DesktopPresentationOverride presentation)
{
    // Stored as the raw string that desktopPresentationOverride parses back.
    defaults_.setString(SettingsKey::desktopPresentationOverride, std::string(rawValue(presentation)));
}

void SettingsStore::setRegionalDefaultsCountryCode(std::optional<std::string_view> countryCode)
{
    // A blank code removes the key, so method and madhab fall back to the default-constructed
    // regional defaults.
    if (auto code = normalisedCountryCode(countryCode))
        defaults_.setString(SettingsKey::regionalDefaultsCountryCode, std::move(*code));
    else
        defaults_.removeValue(SettingsKey::regionalDefaultsCountryCode);
}

void SettingsStore::setCachedPrayerNotificationCopy(const std::optional<PrayerNotificationCopyPayload>& payload)
{
    // None, or a payload the encoder gives no bytes for, removes the cached data, and
    // cachedPrayerNotificationCopy then reads none.
    const auto encoded = payload ? encodePrayerNotificationCopyPayload(*payload) : std::nullopt;
    if (encoded)
        defaults_.setData(SettingsKey::cachedPrayerNotificationCopy, UserDefaultsData(encoded->begin(), encoded->end()));
    else
        defaults_.removeValue(SettingsKey::cachedPrayerNotificationCopy);
}

void SettingsStore::setLastPrayerNotificationCopyRefreshAt(std::optional<double> date)
{
    setOrRemoveDate(SettingsKey::lastPrayerNotificationCopyRefreshAt, date);
}

void SettingsStore::setLastUpdateProbeAt(std::optional<double> date)
{
    setOrRemoveDate(SettingsKey::lastUpdateProbeAt, date);
}

void SettingsStore::setLastUpdateCheckAt(std::optional<double> date)
{
    setOrRemoveDate(SettingsKey::lastUpdateCheckAt, date);
}

void SettingsStore::setOrRemoveDate(std::string_view key, std::optional<double> date)
{
    // Shared by the three date setters; none removes the key.
    if (date)
        defaults_.setDate(key, *date);
    else
        defaults_.removeValue(key);
}

}  // namespace zelmor
