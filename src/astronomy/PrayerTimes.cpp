#include "astronomy/PrayerTimes.h"

#include "astronomy/SeasonalTwilight.h"
#include "astronomy/SolarTime.h"

#include <array>
#include <cstdint>

namespace PrayerAstronomy {

namespace {

// From this signed latitude north, the Moonsighting Committee puts Fajr and Isha a seventh of the night from
// sunrise and sunset.
constexpr double moonsightingSeventhOfTheNightLatitude = 55;

// The sun's coordinates of each Julian day asked for, computed once: today's and tomorrow's solar days share
// two of their three days. Reuse goes by exact equality of the Julian day, so results are unchanged.
class SolarCoordinatesMemo {
public:
    SolarCoordinates at(double jd)
    {
        for (std::size_t i = 0; i < count_; ++i) {
            if (days_[i] == jd) return coordinates_[i];
        }
        const SolarCoordinates result = solarCoordinates(jd);
        if (count_ < days_.size()) {
            days_[count_] = jd;
            coordinates_[count_] = result;
            ++count_;
        }
        return result;
    }

    SolarDays solarDaysOf(const DateComponents& date)
    {
        const double jd = julianDay(date.year.value_or(1), date.month.value_or(1), date.day.value_or(1), 0.0);
        return SolarDays{at(jd - 1), at(jd), at(jd + 1)};
    }

private:
    std::array<double, 6> days_{};
    std::array<SolarCoordinates, 6> coordinates_{};
    std::size_t count_ = 0;
};

std::optional<Instant> dateOf(const std::optional<DateComponents>& components)
{
    if (!components) return std::nullopt;
    return utcGregorianCalendar().date(*components);
}

Instant plusMinutes(Instant instant, int minutes) { return instant + double(std::int64_t(minutes) * 60); }

// The given date in the UTC calendar: where it starts, and the year and ordinal day the seasonal curves take.
struct CivilDay {
    Instant start = 0;
    int year = 0;
    int dayOfYear = 0;
};

std::optional<CivilDay> civilDayOf(const DateComponents& date)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    const std::optional<Instant> start = calendar.date(date);
    if (!start || !date.year) return std::nullopt;
    const std::optional<int> dayOfYear = calendar.ordinalDayOfYear(*start);
    if (!dayOfYear) return std::nullopt;
    return CivilDay{*start, *date.year, *dayOfYear};
}

// The solar events of the date `days` after `day`.
std::optional<SolarTime> solarTimeAfter(const CivilDay& day, int days, const Coordinates& observer,
                                        SolarCoordinatesMemo& memo)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    const std::optional<Instant> later = calendar.addingDays(days, day.start);
    if (!later) return std::nullopt;
    const std::optional<DateComponents> fields = calendar.components(*later);
    if (!fields) return std::nullopt;
    const DateComponents date = DateComponents::civil(*fields->year, *fields->month, *fields->day);
    return SolarTime::make(date, observer, memo.solarDaysOf(date));
}

// The first sunrise after the day's sunset. A date holds the solar day whose noon its own coordinates find,
// which can lie just outside the date: where noon falls near 00:00 UTC the next date can hold this same solar
// day (noon just past 24:00 here, just past 00:00 there) or the one after the next.
std::optional<Instant> nextSunrise(const SolarTime& solar, const CivilDay& day, SolarCoordinatesMemo& memo)
{
    const std::optional<SolarTime> tomorrow = solarTimeAfter(day, 1, solar.observer, memo);
    if (!tomorrow) return std::nullopt;
    const std::optional<Instant> transit = dateOf(solar.transit);
    const std::optional<Instant> tomorrowTransit = dateOf(tomorrow->transit);
    const std::optional<Instant> tomorrowSunrise = dateOf(tomorrow->sunrise);
    if (!transit || !tomorrowTransit || !tomorrowSunrise) return std::nullopt;

    constexpr double secondsPerDay = 86400;
    const double solarDaysLater = (*tomorrowTransit - *transit) / secondsPerDay;
    if (solarDaysLater < 0.5) {
        const std::optional<SolarTime> afterTomorrow = solarTimeAfter(day, 2, solar.observer, memo);
        return afterTomorrow ? dateOf(afterTomorrow->sunrise) : std::nullopt;
    }
    if (solarDaysLater > 1.5) {
        // The skipped day's sunrise lies halfway between its neighbours', within two seconds.
        const std::optional<Instant> sunrise = dateOf(solar.sunrise);
        if (!sunrise) return std::nullopt;
        return (*sunrise + *tomorrowSunrise) / 2;
    }
    return tomorrowSunrise;
}

// The day's sunrise and sunset as instants, and the night after it.
struct SunEvents {
    Instant sunrise = 0;
    Instant sunset = 0;
    double night = 0;  // seconds from sunset to the next sunrise
};

std::optional<SunEvents> sunEvents(const SolarTime& solar, const CivilDay& day, SolarCoordinatesMemo& memo)
{
    const std::optional<Instant> sunrise = dateOf(solar.sunrise);
    const std::optional<Instant> sunset = dateOf(solar.sunset);
    const std::optional<Instant> next = nextSunrise(solar, day, memo);
    if (!sunrise || !sunset || !next) return std::nullopt;
    return SunEvents{*sunrise, *sunset, *next - *sunset};
}

// What the steps from the solar events to the provisional times read.
struct DayInputs {
    const SolarTime& solar;
    SunEvents sun;
    CivilDay day;
    const CalculationParameters& parameters;
    NightPortions portions;  // of the chosen or recommended high-latitude rule

    double latitude() const { return solar.observer.latitude; }
    // The Moonsighting Committee bounds Fajr and Isha by its seasonal curves, not by portions of the night.
    bool moonsighting() const { return parameters.method == CalculationMethod::moonsightingCommittee; }
    // Far north it also puts them a seventh of the night from sunrise and sunset instead of by angle.
    bool moonsightingSeventh() const
    {
        return moonsighting() && latitude() >= moonsightingSeventhOfTheNightLatitude;
    }
};

// Fajr by the depression angle, bounded from below.
Instant fajrTime(const DayInputs& in)
{
    std::optional<Instant> fajr = dateOf(in.solar.hourAngle(-in.parameters.fajrAngle, false));
    if (in.moonsightingSeventh()) fajr = in.sun.sunrise - in.sun.night / 7;
    const Instant safeFajr = in.moonsighting()
                                 ? seasonAdjustedMorningTwilight(in.latitude(), in.day.dayOfYear, in.day.year,
                                                                 in.sun.sunrise)
                                 : in.sun.sunrise - in.sun.night * in.portions.fajr;
    if (!fajr || *fajr < safeFajr) return safeFajr;
    return *fajr;
}

// Isha a fixed interval after sunset, or by the depression angle bounded from above.
Instant ishaTime(const DayInputs& in)
{
    if (in.parameters.ishaInterval > 0) return plusMinutes(in.sun.sunset, in.parameters.ishaInterval);
    std::optional<Instant> isha = dateOf(in.solar.hourAngle(-in.parameters.ishaAngle, true));
    if (in.moonsightingSeventh()) isha = in.sun.sunset + in.sun.night / 7;
    const Instant safeIsha = in.moonsighting()
                                 ? seasonAdjustedEveningTwilight(in.latitude(), in.day.dayOfYear, in.day.year,
                                                                 in.sun.sunset, in.parameters.shafaq)
                                 : in.sun.sunset + in.sun.night * in.portions.isha;
    if (!isha || *isha > safeIsha) return safeIsha;
    return *isha;
}

// Maghrib at sunset, or by angle when that falls after sunset and before Isha.
Instant maghribTime(const DayInputs& in, Instant isha)
{
    if (!in.parameters.maghribAngle) return in.sun.sunset;
    const std::optional<Instant> angleBased = dateOf(in.solar.hourAngle(-*in.parameters.maghribAngle, true));
    if (angleBased && in.sun.sunset < *angleBased && isha > *angleBased) return *angleBased;
    return in.sun.sunset;
}

using Times = std::array<Instant, allCases<Prayer>.size()>;

// Fajr to Isha before adjustments and rounding; nothing when the transit or Asr has no time.
std::optional<Times> provisionalTimes(const DayInputs& in)
{
    const std::optional<Instant> dhuhr = dateOf(in.solar.transit);
    const std::optional<Instant> asr = dateOf(in.solar.afternoon(shadowLength(in.parameters.madhab)));
    if (!dhuhr || !asr) return std::nullopt;
    const Instant isha = ishaTime(in);
    return Times{fajrTime(in), in.sun.sunrise, *dhuhr, *asr, maghribTime(in, isha), isha};
}

// The user's minutes, then the method's, then the rounding.
Instant finalTime(Instant provisional, Prayer prayer, const CalculationParameters& parameters)
{
    const Instant adjusted = plusMinutes(plusMinutes(provisional, parameters.adjustments.minutes(prayer)),
                                         parameters.methodAdjustments.minutes(prayer));
    return roundedMinute(adjusted, parameters.rounding);
}

}  // namespace

std::optional<PrayerTimes> PrayerTimes::make(const Coordinates& coordinates, const DateComponents& date,
                                             const CalculationParameters& parameters)
{
    const std::optional<CivilDay> day = civilDayOf(date);
    if (!day) return std::nullopt;
    SolarCoordinatesMemo memo;
    const std::optional<SolarTime> solar = SolarTime::make(date, coordinates, memo.solarDaysOf(date));
    if (!solar) return std::nullopt;
    const std::optional<SunEvents> sun = sunEvents(*solar, *day, memo);
    if (!sun) return std::nullopt;
    const HighLatitudeRule rule = parameters.highLatitudeRule.value_or(recommendedHighLatitudeRule(coordinates));
    const std::optional<Times> provisional =
        provisionalTimes(DayInputs{*solar, *sun, *day, parameters, parameters.nightPortions(rule)});
    if (!provisional) return std::nullopt;

    PrayerTimes times;
    for (const Prayer prayer : allCases<Prayer>) {
        const auto index = static_cast<std::size_t>(prayer);
        times.times_[index] = finalTime((*provisional)[index], prayer, parameters);
    }
    times.coordinates_ = coordinates;
    times.date_ = date;
    times.calculationParameters_ = parameters;
    return times;
}

std::optional<PrayerTimes> PrayerTimes::make(const Coordinates& coordinates, std::chrono::year_month_day date,
                                             const CalculationParameters& parameters)
{
    return make(coordinates, DateComponents::civil(date), parameters);
}

std::optional<PrayerTimes> PrayerTimes::make(const Coordinates& coordinates, int year, int month, int day,
                                             const CalculationParameters& parameters)
{
    return make(coordinates, DateComponents::civil(year, month, day), parameters);
}

std::optional<Prayer> PrayerTimes::currentPrayer(Instant instant) const
{
    for (auto prayer = allCases<Prayer>.rbegin(); prayer != allCases<Prayer>.rend(); ++prayer) {
        if (time(*prayer) <= instant) return *prayer;
    }
    return std::nullopt;
}

std::optional<Prayer> PrayerTimes::nextPrayer(Instant instant) const
{
    const std::optional<Prayer> current = currentPrayer(instant);
    if (!current) return Prayer::fajr;
    const auto next = static_cast<std::size_t>(*current) + 1;
    if (next == allCases<Prayer>.size()) return std::nullopt;
    return allCases<Prayer>[next];
}

}  // namespace PrayerAstronomy
