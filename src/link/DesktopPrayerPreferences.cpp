/*
 * Turns the server's preferences payload into plain DesktopPrayerPreferences. Enum cases become
 * their raw server names, the madhab becomes one of two names, a missing or empty high-latitude
 * rule becomes none, and the adjustments are clamped into int.
 */
#include "link/DesktopPrayerPreferences.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelmor {

namespace {

using Preferences = Components::Schemas::UpdateDesktopPrayerPreferencesResponse::preferencesPayload;

// A missing adjustment counts as 0. For example, 3,000,000,000 minutes becomes 2,147,483,647, and
// -3,000,000,000 becomes int's minimum.
int clampedMinutes(std::optional<std::int64_t> minutes)
{
    constexpr std::int64_t lowest = std::numeric_limits<int>::min();
    constexpr std::int64_t highest = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(minutes.value_or(0), lowest, highest));
}

}  // namespace

std::string calculationMethodName(Preferences::calculationMethodPayload method)
{
    return std::string(rawValue(method));
}

DesktopPrayerPreferences mapSalahTimePreferences(const Preferences& preferences)
{
    std::optional<std::string> rule;
    if (preferences.highLatitudeRule && *preferences.highLatitudeRule != Preferences::highLatitudeRulePayload::_empty)
        rule = std::string(rawValue(*preferences.highLatitudeRule));
    const auto& minutes = preferences.adjustments;
    // Any madhab other than Hanafi maps to "Shafi". Sunrise is set to 0 whatever the server sent.
    return {
        .calculationMethod = calculationMethodName(preferences.calculationMethod),
        .madhab = preferences.madhab == Preferences::madhabPayload::Hanafi ? "Hanafi" : "Shafi",
        .highLatitudeRule = std::move(rule),
        .shafaq = std::string(rawValue(preferences.shafaq)),
        .use24HourClock = preferences.use24HourClock,
        .adjustments = {.fajr = clampedMinutes(minutes.fajr),
                        .sunrise = 0,
                        .dhuhr = clampedMinutes(minutes.dhuhr),
                        .asr = clampedMinutes(minutes.asr),
                        .maghrib = clampedMinutes(minutes.maghrib),
                        .isha = clampedMinutes(minutes.isha)},
    };
}

}  // namespace zelmor
