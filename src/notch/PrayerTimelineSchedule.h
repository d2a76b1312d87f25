#pragma once

#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"

#include <optional>
#include <vector>

namespace zelmor {

// When the time-dependent texts must be formed again: at every minute boundary and every prayer
// time of today and tomorrow, or every second while the clock is shifted or a sticky reminder
// counts down. Dates are seconds since the Unix epoch.
struct PrayerTimelineSchedule {
    // The endless, ascending entry dates; the first is the start date itself.
    class Entries {
    public:
        double next();

    private:
        friend struct PrayerTimelineSchedule;
        Entries(double start, std::vector<double> prayerDates, Calendar calendar, std::optional<double> interval)
            : nextDate_(start),
              prayerDates_(std::move(prayerDates)),
              calendar_(std::move(calendar)),
              interval_(interval)
        {
        }
        double endOfMinute(double date) const;

        double nextDate_;
        std::vector<double> prayerDates_;  // after the start, ascending
        Calendar calendar_;                // finds the minute boundaries
        std::optional<double> interval_;   // 1 s in per-second mode
    };

    std::optional<DailyPrayerSchedule> schedule;
    std::optional<DailyPrayerSchedule> nextSchedule;
    TimeZone timeZone = TimeZone::utc();
    bool isVirtual = false;
    bool isStickyReminder = false;

    Entries entries(double start) const;
};

}  // namespace zelmor
