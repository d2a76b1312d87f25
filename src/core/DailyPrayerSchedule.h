#pragma once

#include "core/Calendar.h"
#include "core/PrayerInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// One day's prayers as the prayer-times service produced them.
struct DailyPrayerSchedule {
    // The instant the day was asked for, not the start of the day.
    double date = 0;
    // Six prayers, Fajr to Isha, Sunrise included.
    std::vector<PrayerInfo> prayers;
    // Always absent: the current and next prayer come from the clock and `prayers`.
    std::optional<PrayerInfo> current;
    std::optional<PrayerInfo> next;
};

// The instant's date in the Islamic calendar, such as "9 Ramadan 1447H"; empty when the calendar
// cannot place it. The panel shows it in the system's own zone, not the location's.
std::string hijriDateText(double instant, const TimeZone& zone = TimeZone::current());

}  // namespace zelmor
