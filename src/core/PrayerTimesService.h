#pragma once

#include "core/PrayerTimesProviding.h"

namespace zelmor {

// The application's one bridge to the astronomy. Stateless.
class PrayerTimesService final : public PrayerTimesProviding {
public:
    // Logs "PrayerTimes init failed for %f,%f" (to one decimal) on the prayer channel when it gives no schedule.
    std::optional<DailyPrayerSchedule> computeDailySchedule(double date, const PrayerCalculationSettings& settings,
                                                            const TimeZone& timeZone,
                                                            Coordinates coordinates) const override;
};

}  // namespace zelmor
