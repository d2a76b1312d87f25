#pragma once

#include "astronomy/CalculationParameters.h"
#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"

#include <optional>

namespace zelmor {

// Turns the user's prayer settings and a place into the schedule of one civil day.
class PrayerTimesProviding {
public:
    virtual ~PrayerTimesProviding() = default;

    // The schedule of the day that contains `date` in `timeZone`, or none when that day has no
    // complete set of times. An absent rule means the astronomy's recommendation for the latitude.
    virtual std::optional<DailyPrayerSchedule> computeDailySchedule(
        double date, PrayerAstronomy::CalculationMethod method, PrayerAstronomy::Madhab madhab,
        std::optional<PrayerAstronomy::HighLatitudeRule> highLatitudeRule, PrayerAstronomy::Shafaq shafaq,
        const PrayerAstronomy::PrayerAdjustments& adjustments, const TimeZone& timeZone, double latitude,
        double longitude) const = 0;
};

}  // namespace zelmor
