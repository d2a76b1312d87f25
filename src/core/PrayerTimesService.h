#pragma once

#include "core/PrayerTimesProviding.h"

namespace zelmor {

// The application's one bridge to the astronomy. Stateless.
class PrayerTimesService final : public PrayerTimesProviding {
public:
    // Logs "PrayerTimes init failed for %f,%f" on the prayer channel when it gives no schedule.
    std::optional<DailyPrayerSchedule> computeDailySchedule(
        double date, PrayerAstronomy::CalculationMethod method, PrayerAstronomy::Madhab madhab,
        std::optional<PrayerAstronomy::HighLatitudeRule> highLatitudeRule, PrayerAstronomy::Shafaq shafaq,
        const PrayerAstronomy::PrayerAdjustments& adjustments, const TimeZone& timeZone, double latitude,
        double longitude) const override;
};

}  // namespace zelmor
