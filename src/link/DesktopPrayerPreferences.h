#pragma once

#include "api/PrayerPreferenceSchemas.h"
#include "astronomy/PrayerAdjustments.h"

#include <optional>
#include <string>

namespace zelmor {

// A linked account's prayer settings in the server's own vocabulary, as plain values.
struct DesktopPrayerPreferences {
    std::string calculationMethod;  // one of the 13 server names, "Jafari" included
    std::string madhab;             // "Shafi" or "Hanafi"
    std::optional<std::string> highLatitudeRule;  // none when the server sent none or ""
    std::string shafaq;             // "General", "Ahmer" or "Abyad"
    bool use24HourClock = false;
    PrayerAstronomy::PrayerAdjustments adjustments;  // sunrise always 0

    friend bool operator==(const DesktopPrayerPreferences&, const DesktopPrayerPreferences&) = default;
};

// The server's name of a calculation method: "MuslimWorldLeague" ... "Turkey".
std::string calculationMethodName(
    Components::Schemas::UpdateDesktopPrayerPreferencesRequest::calculationMethodPayload method);

// The preferences object of a status or update answer as plain values. An adjustment the server
// sends is a 64-bit count of minutes; one outside the range of an int is clamped into it, so that
// minutes x 60 still fits the schedule's arithmetic.
DesktopPrayerPreferences mapSalahTimePreferences(
    const Components::Schemas::UpdateDesktopPrayerPreferencesResponse::preferencesPayload& preferences);

}  // namespace zelmor
