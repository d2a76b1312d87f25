#pragma once

#include "core/PrayerTimesProviding.h"

#include <array>
#include <vector>

namespace zelmor {

// Gives every day the same wall-clock prayer times in the zone asked for, and remembers what it
// was asked. With `failing` set it has no schedule for any day; with `failingDayOfMonth`, none for
// that day.
class FixedPrayerTimes final : public PrayerTimesProviding {
public:
    struct Request {
        double date;
        PrayerAstronomy::CalculationMethod method;
        PrayerAstronomy::Madhab madhab;
        std::string timeZone;
        double latitude;
        double longitude;
    };

    std::optional<DailyPrayerSchedule> computeDailySchedule(double date, const PrayerCalculationSettings& settings,
                                                            const TimeZone& timeZone,
                                                            Coordinates coordinates) const override
    {
        requests.push_back({date, settings.method, settings.madhab, timeZone.identifier(), coordinates.latitude,
                            coordinates.longitude});
        const Calendar calendar = Calendar::gregorian(timeZone);
        const auto day = calendar.components(date);
        if (failing || !day || day->day == failingDayOfMonth)
            return std::nullopt;
        DailyPrayerSchedule schedule;
        schedule.date = date;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const double time =
                calendar.date({day->year, day->month, day->day, times[i][0], times[i][1], 0}).value();
            schedule.prayers.push_back({allPrayerKinds[i], time});
        }
        return schedule;
    }

    // Hour and minute of Fajr, Sunrise, Dhuhr, Asr, Maghrib and Isha.
    std::array<std::array<int, 2>, 6> times{{{5, 0}, {6, 30}, {12, 15}, {15, 30}, {18, 0}, {19, 30}}};
    bool failing = false;
    std::optional<int> failingDayOfMonth;
    mutable std::vector<Request> requests;
};

}  // namespace zelmor
