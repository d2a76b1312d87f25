#pragma once

#include "astronomy/CalculationParameters.h"
#include "astronomy/PrayerAdjustments.h"

#include <optional>

namespace zelmor {

// The user's choices that shape a day's prayer times, as the settings hold them.
struct PrayerCalculationSettings {
    PrayerAstronomy::CalculationMethod method = PrayerAstronomy::CalculationMethod::muslimWorldLeague;
    PrayerAstronomy::Madhab madhab = PrayerAstronomy::Madhab::shafi;
    // None: the astronomy's recommendation for the latitude.
    std::optional<PrayerAstronomy::HighLatitudeRule> highLatitudeRule;
    PrayerAstronomy::Shafaq shafaq = PrayerAstronomy::Shafaq::general;
    PrayerAstronomy::PrayerAdjustments adjustments;  // minutes
};

}  // namespace zelmor
