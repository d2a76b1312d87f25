#pragma once

#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"

#include <array>

namespace zelmor::notchtest {

using Kind = PrayerInfo::Kind;

// Wall-clock instants of March 2025 in a zone; fractions of a second through `second`.
inline double at(const TimeZone& zone, int day, int hour, int minute, double second = 0)
{
    return Calendar::gregorian(zone).date({2025, 3, day, hour, minute, 0}).value() + second;
}

// A day of six prayers at the given wall-clock hours and minutes.
inline DailyPrayerSchedule day(const TimeZone& zone, int dayOfMonth,
                               const std::array<std::array<int, 2>, 6>& times = {{{5, 0}, {6, 30}, {12, 15}, {15, 30}, {18, 0}, {19, 30}}})
{
    DailyPrayerSchedule schedule;
    schedule.date = at(zone, dayOfMonth, 9, 0);
    for (std::size_t i = 0; i < times.size(); ++i)
        schedule.prayers.push_back({allPrayerKinds[i], at(zone, dayOfMonth, times[i][0], times[i][1])});
    return schedule;
}

}  // namespace zelmor::notchtest
