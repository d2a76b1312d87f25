#pragma once

#include "astronomy/CalculationParameters.h"

#include <chrono>
#include <optional>

namespace PrayerAstronomy {

// An absolute time: seconds since the Unix epoch (1970-01-01 00:00:00 UTC), as everywhere in the application.
using Instant = double;

// Calendar fields, each possibly missing. Values outside their usual ranges are allowed: building an instant
// carries them into the neighbouring month, day or hour (an hour of -1 is 23:00 of the day before).
struct DateComponents {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;

    // A civil date: year, month and day only.
    static constexpr DateComponents civil(int year, int month, int day)
    {
        return DateComponents{year, month, day, std::nullopt, std::nullopt, std::nullopt};
    }
    static constexpr DateComponents civil(std::chrono::year_month_day date)
    {
        return civil(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
    }

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// The proleptic Gregorian calendar in UTC through which the module turns date components into instants and
// back. It covers the years -32767 to 32767; outside them a conversion has no result.
class UTCCalendar {
public:
    // The instant of the components; a missing year, month or day counts as 1, a missing hour, minute or
    // second as 0. Out-of-range fields carry over. Nothing when the result leaves the covered years.
    std::optional<Instant> date(const DateComponents& components) const;
    // All six fields of the instant; fractions of a second are dropped (floored). Nothing when out of range.
    std::optional<DateComponents> components(Instant instant) const;
    // The instant `days` calendar days later (earlier when negative).
    std::optional<Instant> addingDays(int days, Instant instant) const;
    // The ordinal of the instant's day within its year (1 for 1 January).
    std::optional<int> ordinalDayOfYear(Instant instant) const;
};

// The module's one calendar, created once per process on first use.
const UTCCalendar& utcGregorianCalendar();

// `date` with hour, minute and second set from fractional hours of its day. Nothing unless `hours` is a normal,
// non-zero double (zero, subnormal, infinite and NaN give nothing), or when the hour does not fit an int.
std::optional<DateComponents> timeComponents(double hours, const DateComponents& date);

// The instant rounded to a whole minute in the UTC calendar: `nearest` (30 seconds and more round up), `up`
// (any second above 0 rounds up) or `none` (truncated to the second). Unchanged when the calendar cannot
// build the result.
Instant roundedMinute(Instant instant, Rounding rounding);

}  // namespace PrayerAstronomy
