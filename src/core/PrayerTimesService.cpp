#include "core/PrayerTimesService.h"

#include "astronomy/PrayerTimes.h"
#include "core/AppLog.h"

#include <array>
#include <chrono>
#include <cstdint>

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

// Fajr to Isha.
using DayTimes = std::array<double, 6>;

DayTimes dayTimes(const PrayerTimes& times)
{
    return {times.fajr(), times.sunrise(), times.dhuhr(), times.asr(), times.maghrib(), times.isha()};
}

class LocalDayTimes {
public:
    LocalDayTimes(const PrayerAstronomy::Coordinates& coordinates,
                  const PrayerAstronomy::CalculationParameters& parameters, const Calendar& calendar)
        : coordinates_(coordinates), parameters_(parameters), calendar_(calendar)
    {
    }

    // The astronomy reads its date as a UTC date and keeps that date's solar noon inside it.
    // Where a zone's offset is far from its longitude (Apia all year; Suva, Anadyr or Adak in
    // some months) that noon lies on the neighbouring local day, so the neighbouring UTC date is
    // the one whose prayers fall on `day`. Where the noon sits right at 00:00 UTC, neither date
    // gives it: then the day lies between the noons of its two neighbours, one solar day away on
    // either side, and their mean stands for it.
    std::optional<DayTimes> of(year_month_day day) const
    {
        const std::optional<PrayerTimes> first = PrayerTimes::make(coordinates_, day, parameters_);
        if (!first)
            return std::nullopt;
        const std::optional<std::chrono::days> firstOffset = noonOffset(*first, day);
        if (!firstOffset || *firstOffset == std::chrono::days{0})
            return dayTimes(*first);
        const std::optional<PrayerTimes> second =
            PrayerTimes::make(coordinates_, year_month_day{sys_days{day} - *firstOffset}, parameters_);
        if (!second)
            return std::nullopt;
        const std::optional<std::chrono::days> secondOffset = noonOffset(*second, day);
        if (!secondOffset || *secondOffset == std::chrono::days{0})
            return dayTimes(*second);
        return meanOfNeighbours(shifted(dayTimes(*first), *firstOffset), shifted(dayTimes(*second), *secondOffset));
    }

private:
    // How many days after `day` the local date of solar noon, which is Dhuhr without its minute
    // offsets, falls.
    std::optional<std::chrono::days> noonOffset(const PrayerTimes& times, year_month_day day) const
    {
        // Summed in 64 bits: a stored adjustment may be as large as an int holds.
        const std::int64_t dhuhrOffsetMinutes =
            std::int64_t{parameters_.adjustments.dhuhr} + parameters_.methodAdjustments.dhuhr;
        const std::optional<year_month_day> noonDay =
            civilDay(calendar_, times.dhuhr() - 60.0 * static_cast<double>(dhuhrOffsetMinutes));
        if (!noonDay)
            return std::nullopt;
        return sys_days{*noonDay} - sys_days{day};
    }

    static DayTimes shifted(DayTimes times, std::chrono::days offset)
    {
        constexpr double secondsPerDay = 86400;
        for (double& time : times)
            time -= secondsPerDay * static_cast<double>(offset.count());
        return times;
    }

    DayTimes meanOfNeighbours(const DayTimes& a, const DayTimes& b) const
    {
        DayTimes mean{};
        for (std::size_t i = 0; i < mean.size(); ++i)
            mean[i] = PrayerAstronomy::roundedMinute((a[i] + b[i]) / 2, parameters_.rounding);
        return mean;
    }

    PrayerAstronomy::Coordinates coordinates_;
    const PrayerAstronomy::CalculationParameters& parameters_;
    const Calendar& calendar_;
};

DailyPrayerSchedule schedule(double date, const DayTimes& times)
{
    DailyPrayerSchedule schedule{.date = date, .prayers = {}, .current = std::nullopt, .next = std::nullopt};
    schedule.prayers.reserve(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        schedule.prayers.push_back({allPrayerKinds[i], times[i]});
    return schedule;
}

}  // namespace

std::optional<DailyPrayerSchedule> PrayerTimesService::computeDailySchedule(double date,
                                                                         const PrayerCalculationSettings& settings,
                                                                         const TimeZone& timeZone,
                                                                         Coordinates coordinates) const
{
    PrayerAstronomy::CalculationParameters parameters = PrayerAstronomy::parameters(settings.method);
    parameters.madhab = settings.madhab;
    parameters.highLatitudeRule = settings.highLatitudeRule;
    parameters.adjustments = settings.adjustments;
    parameters.shafaq = settings.shafaq;

    const Calendar calendar = Calendar::gregorian(timeZone);
    std::optional<DayTimes> times;
    if (const std::optional<year_month_day> day = civilDay(calendar, date))
        times = LocalDayTimes(coordinates, parameters, calendar).of(*day);
    if (!times) {
        AppLog::prayerTimesInitFailed(coordinates.latitude, coordinates.longitude);
        return std::nullopt;
    }
    return schedule(date, *times);
}

}  // namespace zelmor
