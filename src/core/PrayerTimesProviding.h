#pragma once

#include "core/Calendar.h"
#include "core/Coordinates.h"
#include "core/DailyPrayerSchedule.h"
#include "core/PrayerCalculationSettings.h"

#include <optional>

namespace zelmor {

// Turns the user's prayer settings and a place into the schedule of one civil day.
class PrayerTimesProviding {
public:
    virtual ~PrayerTimesProviding() = default;

    // The schedule at `coordinates` of the day that contains `date` in `timeZone`, or none when that
    // day has no complete set of times.
    virtual std::optional<DailyPrayerSchedule> computeDailySchedule(double date,
                                                                    const PrayerCalculationSettings& settings,
                                                                    const TimeZone& timeZone,
                                                                    Coordinates coordinates) const = 0;
};

}  // namespace zelmor
