#include "astronomy/UTCCalendar.h"

#include <cmath>
#include <cstdint>

namespace PrayerAstronomy {

namespace {

using std::int64_t;
namespace chrono = std::chrono;

constexpr int64_t secondsPerDay = 86400;

constexpr int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

constexpr int64_t dayNumber(chrono::year_month_day date)
{
    return chrono::sys_days{date}.time_since_epoch().count();
}

// Days since 1970-01-01 of the first and last day the calendar covers.
constexpr int64_t firstDay = dayNumber(chrono::year::min() / chrono::January / 1);
constexpr int64_t lastDay = dayNumber(chrono::year::max() / chrono::December / 31);

// Whether a whole number of seconds lies within the covered days.
constexpr bool covered(double wholeSeconds)
{
    return wholeSeconds >= double(firstDay * secondsPerDay) && wholeSeconds < double((lastDay + 1) * secondsPerDay);
}

}  // namespace

std::optional<Instant> UTCCalendar::date(const DateComponents& c) const
{
    const int64_t monthIndex = int64_t(c.month.value_or(1)) - 1;
    const int64_t yearCarry = floorDiv(monthIndex, 12);
    const int64_t year = int64_t(c.year.value_or(1)) + yearCarry;
    const int64_t month = monthIndex - yearCarry * 12 + 1;
    if (year < int(chrono::year::min()) || year > int(chrono::year::max())) return std::nullopt;

    const int64_t days =
        dayNumber(chrono::year(int(year)) / chrono::month(unsigned(month)) / 1) + (int64_t(c.day.value_or(1)) - 1);
    const int64_t seconds =
        int64_t(c.hour.value_or(0)) * 3600 + int64_t(c.minute.value_or(0)) * 60 + int64_t(c.second.value_or(0));
    const int64_t dayOfResult = days + floorDiv(seconds, secondsPerDay);
    if (dayOfResult < firstDay || dayOfResult > lastDay) return std::nullopt;
    return static_cast<Instant>(days * secondsPerDay + seconds);
}

std::optional<DateComponents> UTCCalendar::components(Instant instant) const
{
    if (!std::isfinite(instant)) return std::nullopt;
    const double whole = std::floor(instant);
    if (!covered(whole)) return std::nullopt;
    const auto seconds = static_cast<int64_t>(whole);
    const int64_t days = floorDiv(seconds, secondsPerDay);
    const int64_t secondOfDay = seconds - days * secondsPerDay;
    const chrono::year_month_day date{chrono::sys_days{chrono::days{days}}};
    return DateComponents{
        int(date.year()),
        int(unsigned(date.month())),
        int(unsigned(date.day())),
        int(secondOfDay / 3600),
        int(secondOfDay % 3600 / 60),
        int(secondOfDay % 60),
    };
}

std::optional<Instant> UTCCalendar::addingDays(int days, Instant instant) const
{
    const Instant result = instant + double(int64_t(days) * secondsPerDay);
    // Both must have components; `covered` of the whole second tells so without forming them.
    if (!covered(std::floor(instant)) || !covered(std::floor(result))) return std::nullopt;
    return result;
}

std::optional<int> UTCCalendar::ordinalDayOfYear(Instant instant) const
{
    const auto c = components(instant);
    if (!c) return std::nullopt;
    const chrono::year year(*c->year);
    const int64_t day = dayNumber(year / chrono::month(unsigned(*c->month)) / chrono::day(unsigned(*c->day)));
    return int(day - dayNumber(year / chrono::January / 1)) + 1;
}

const UTCCalendar& utcGregorianCalendar()
{
    static const UTCCalendar calendar;
    return calendar;
}

std::optional<DateComponents> timeComponents(double hours, const DateComponents& date)
{
    // One result object on every path, filled in place: a record built apart and then copied into the optional
    // stalls on the copy and costs more than the arithmetic.
    std::optional<DateComponents> result;
    if (!std::isnormal(hours)) return result;
    const double hour = std::floor(hours);
    const double minute = std::floor((hours - hour) * 60);
    const double second = std::floor((hours - (hour + minute / 60)) * 60 * 60);
    // Anything beyond an int's hours is far outside the covered years anyway.
    if (!(std::abs(hour) < 1e9)) return result;
    result.emplace(date);
    result->hour = int(hour);
    result->minute = int(minute);
    result->second = int(second);
    return result;
}

Instant roundedMinute(Instant instant, Rounding rounding)
{
    // The same as taking the instant's components, changing minute and second and building the instant again:
    // the UTC calendar has no leap seconds, so a minute carried into the next hour or day is 60 seconds.
    const double whole = std::floor(instant);
    if (!covered(whole)) return instant;  // also NaN and infinities
    const double second = whole - 60 * std::floor(whole / 60);
    // `second` is a whole number from 0 to 59, so round(second / 60) and ceil(second / 60) are 0 or 1: 30 seconds
    // and more round to the next minute, any second above 0 rounds up.
    double result = whole;
    switch (rounding) {
    case Rounding::nearest: result = whole - second + (second >= 30 ? 60 : 0); break;
    case Rounding::up: result = whole - second + (second > 0 ? 60 : 0); break;
    case Rounding::none: break;
    }
    return covered(result) ? result : instant;
}

}  // namespace PrayerAstronomy
