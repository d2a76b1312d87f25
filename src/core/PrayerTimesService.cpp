#include "core/PrayerTimesService.h"

#include "astronomy/PrayerTimes.h"
#include "core/AppLog.h"

#include <chrono>

namespace zelmor {

namespace {

using PrayerAstronomy::PrayerTimes;
using std::chrono::sys_days;
using std::chrono::year_month_day;

std::optional<year_month_day> civilDay(const Calendar& calendar, double instant)
{
    const std::optional<DateComponents> date = calendar.components(instant);
    if (!date)
        return std::nullopt;
    const year_month_day day{std::chrono::year{date->year}, std::chrono::month{unsigned(date->month)},
                             std::chrono::day{unsigned(date->day)}};
    if (!day.ok())
        return std::nullopt;
    return day;
}

// The astronomy reads its date as a UTC date and keeps that date's solar noon inside it. Where a
// zone's offset is far from its longitude (Apia all year; Anadyr, Suva or Adak in some months)
// that noon lies on the neighbouring local day, so the neighbouring UTC date is the one whose
// prayers fall on `day`. Solar noon is Dhuhr without its minute offsets.
std::optional<PrayerTimes> timesOfLocalDay(const PrayerAstronomy::Coordinates& coordinates, year_month_day day,
                                           const PrayerAstronomy::CalculationParameters& parameters,
                                           const Calendar& calendar)
{
    std::optional<PrayerTimes> times = PrayerTimes::make(coordinates, day, parameters);
    if (!times)
        return times;
    const int dhuhrOffsetMinutes = parameters.adjustments.dhuhr + parameters.methodAdjustments.dhuhr;
    const std::optional<year_month_day> noonDay = civilDay(calendar, times->dhuhr() - 60.0 * dhuhrOffsetMinutes);
    if (!noonDay || *noonDay == day)
        return times;
    const auto shift = sys_days{*noonDay} - sys_days{day};
    return PrayerTimes::make(coordinates, year_month_day{sys_days{day} - shift}, parameters);
}

DailyPrayerSchedule schedule(double date, const PrayerTimes& times)
{
    using Kind = PrayerInfo::Kind;
    return DailyPrayerSchedule{
        .date = date,
        .prayers = {{Kind::fajr, times.fajr()},
                    {Kind::sunrise, times.sunrise()},
                    {Kind::dhuhr, times.dhuhr()},
                    {Kind::asr, times.asr()},
                    {Kind::maghrib, times.maghrib()},
                    {Kind::isha, times.isha()}},
        .current = std::nullopt,
        .next = std::nullopt,
    };
}

}  // namespace

std::optional<DailyPrayerSchedule> PrayerTimesService::computeDailySchedule(
    double date, PrayerAstronomy::CalculationMethod method, PrayerAstronomy::Madhab madhab,
    std::optional<PrayerAstronomy::HighLatitudeRule> highLatitudeRule, PrayerAstronomy::Shafaq shafaq,
    const PrayerAstronomy::PrayerAdjustments& adjustments, const TimeZone& timeZone, double latitude,
    double longitude) const
{
    PrayerAstronomy::CalculationParameters parameters = PrayerAstronomy::parameters(method);
    parameters.madhab = madhab;
    parameters.highLatitudeRule = highLatitudeRule;
    parameters.adjustments = adjustments;
    parameters.shafaq = shafaq;

    const Calendar calendar = Calendar::gregorian(timeZone);
    std::optional<PrayerTimes> times;
    if (const std::optional<year_month_day> day = civilDay(calendar, date))
        times = timesOfLocalDay({latitude, longitude}, *day, parameters, calendar);
    if (!times) {
        AppLog::prayerTimesInitFailed(latitude, longitude);
        return std::nullopt;
    }
    return schedule(date, *times);
}

}  // namespace zelmor
