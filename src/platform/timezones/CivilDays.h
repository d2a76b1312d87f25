/*
 * Converts between proleptic Gregorian dates and day counts since 1970-01-01. It counts in
 * 400-year eras of 146097 days, with years starting in March so that the leap day falls at a
 * year's end. civilFromDays inverts daysFromCivil, and weekdayOf works on the same day counts.
 */
#pragma once

#include <cstdint>

// Days since 1970-01-01 in the proleptic Gregorian calendar, and back (H. Hinnant's algorithms,
// exact for every 64-bit day count that a year of 64 bits can hold).

namespace zelmor {

struct CivilDate {
    std::int64_t year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
};

// Rounds toward negative infinity for a positive divisor: floorDivide(-1, 400) truncates to 0, 0
// exceeds -1, so it gives -1.
constexpr std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

constexpr bool isLeapYear(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int daysInMonth(std::int64_t year, int month)
{
    constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // January and February count as months 10 and 11 of the previous year. For 1970-01-01 this
    // gives year 1969, era 4 and dayOfYear 306, and 584388 + 135080 - 719468 = 0.
    year -= month <= 2;
    const std::int64_t era = floorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = floorDivide(days, 146097);
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

// 0 = Sunday ... 6 = Saturday; 1970-01-01 was a Thursday.
constexpr int weekdayOf(std::int64_t days)
{
    return static_cast<int>(days + 4 - 7 * floorDivide(days + 4, 7));
}

}  // namespace zelmor
