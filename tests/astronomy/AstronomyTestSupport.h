#pragma once

// Helpers shared by the astronomy tests: instants written as UTC text and built with <chrono>, independently
// of the module's own calendar.

#include "astronomy/CalculationParameters.h"
#include "astronomy/Prayer.h"
#include "astronomy/UTCCalendar.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace astronomy_test {

// The instant of a UTC date and time of day (fields may overflow, as with std::chrono arithmetic).
inline double utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / 1};
    const auto dayNumber = date.time_since_epoch().count() + (day - 1);
    return double(dayNumber) * 86400 + hour * 3600.0 + minute * 60.0 + second;
}

// "YYYY-MM-DD HH:MM:SS" of an instant (floored to the second); fractions are shown when present.
inline std::string text(double instant)
{
    using namespace std::chrono;
    if (!std::isfinite(instant)) return "not finite";
    const double whole = std::floor(instant);
    const auto seconds = static_cast<long long>(whole);
    const auto days = static_cast<long long>(std::floor(whole / 86400));
    const long long secondOfDay = seconds - days * 86400;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02lld:%02lld:%02lld", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), secondOfDay / 3600, secondOfDay % 3600 / 60,
                  secondOfDay % 60);
    std::string result = buffer;
    if (instant != whole) result += " +" + std::to_string(instant - whole);
    return result;
}

inline std::string text(const std::optional<double>& instant) { return instant ? text(*instant) : "absent"; }

// A date's time of day as "HH:MM" (for tables that list minutes only).
inline std::string hhmm(double instant) { return text(instant).substr(11, 5); }

inline const char* name(PrayerAstronomy::Prayer prayer)
{
    using PrayerAstronomy::Prayer;
    switch (prayer) {
    case Prayer::fajr: return "fajr";
    case Prayer::sunrise: return "sunrise";
    case Prayer::dhuhr: return "dhuhr";
    case Prayer::asr: return "asr";
    case Prayer::maghrib: return "maghrib";
    case Prayer::isha: return "isha";
    }
    return "?";
}

// The method's parameters with both sets of minute adjustments cleared and no rounding beyond the second:
// the raw astronomical times.
inline PrayerAstronomy::CalculationParameters rawParameters(PrayerAstronomy::CalculationMethod method)
{
    auto p = PrayerAstronomy::parameters(method);
    p.methodAdjustments = {};
    p.adjustments = {};
    p.rounding = PrayerAstronomy::Rounding::none;
    return p;
}

}  // namespace astronomy_test

namespace PrayerAstronomy {

inline void PrintTo(Prayer prayer, std::ostream* os) { *os << astronomy_test::name(prayer); }
inline void PrintTo(CalculationMethod method, std::ostream* os) { *os << rawValue(method); }
inline void PrintTo(const DateComponents& c, std::ostream* os)
{
    auto field = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("-"); };
    *os << field(c.year) << "-" << field(c.month) << "-" << field(c.day) << " " << field(c.hour) << ":"
        << field(c.minute) << ":" << field(c.second);
}

}  // namespace PrayerAstronomy
