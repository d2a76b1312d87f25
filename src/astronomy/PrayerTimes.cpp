#include "astronomy/PrayerTimes.h"

#include "astronomy/SeasonalTwilight.h"
#include "astronomy/SolarTime.h"

#include <array>
#include <cstdint>

namespace PrayerAstronomy {

namespace {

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

}  // namespace

std::optional<PrayerTimes> PrayerTimes::make(const Coordinates& coordinates, const DateComponents& date,
                                             const CalculationParameters& p)
{
    const UTCCalendar& calendar = utcGregorianCalendar();
    const double latitude = coordinates.latitude;
    const bool moonsighting = p.method == CalculationMethod::moonsightingCommittee;

    // The date, the next day, the year and the ordinal day.
    const auto day = calendar.date(date);
    if (!day) return std::nullopt;
    const auto tomorrow = calendar.addingDays(1, *day);
    if (!tomorrow) return std::nullopt;
    if (!date.year) return std::nullopt;
    const int year = *date.year;
    const auto dayOfYear = calendar.ordinalDayOfYear(*day);
    if (!dayOfYear) return std::nullopt;
    const auto tomorrowFields = calendar.components(*tomorrow);
    if (!tomorrowFields) return std::nullopt;
    const auto tomorrowDate = DateComponents::civil(*tomorrowFields->year, *tomorrowFields->month,
                                                    *tomorrowFields->day);

    // The solar events of both days.
    SolarCoordinatesMemo memo;
    const auto solar = SolarTime::make(date, coordinates, memo.solarDaysOf(date));
    if (!solar) return std::nullopt;
    const auto tomorrowSolar = SolarTime::make(tomorrowDate, coordinates, memo.solarDaysOf(tomorrowDate));
    if (!tomorrowSolar) return std::nullopt;

    const auto sunriseDate = calendar.date(solar->sunrise);
    const auto sunsetDate = calendar.date(solar->sunset);
    const auto tomorrowSunrise = calendar.date(tomorrowSolar->sunrise);
    if (!sunriseDate || !sunsetDate || !tomorrowSunrise) return std::nullopt;

    // Provisional times.
    const Instant sunrise = *sunriseDate;
    Instant maghrib = *sunsetDate;
    const std::optional<Instant> dhuhr = calendar.date(solar->transit);
    const std::optional<Instant> asr = dateOf(solar->afternoon(shadowLength(p.madhab)));

    const double night = *tomorrowSunrise - *sunsetDate;
    const HighLatitudeRule rule = p.highLatitudeRule.value_or(recommendedHighLatitudeRule(coordinates));
    const NightPortions portions = p.nightPortions(rule);

    // Fajr, bounded from below.
    std::optional<Instant> fajr = dateOf(solar->hourAngle(-p.fajrAngle, false));
    if (moonsighting && latitude >= 55) fajr = *sunriseDate - night / 7;
    const Instant safeFajr = moonsighting
                                 ? seasonAdjustedMorningTwilight(latitude, *dayOfYear, year, *sunriseDate)
                                 : *sunriseDate - night * portions.fajr;
    if (!fajr || *fajr < safeFajr) fajr = safeFajr;

    // Isha: a fixed interval after sunset, or by angle bounded from above.
    std::optional<Instant> isha;
    if (p.ishaInterval > 0) {
        isha = plusMinutes(*sunsetDate, p.ishaInterval);
    } else {
        isha = dateOf(solar->hourAngle(-p.ishaAngle, true));
        if (moonsighting && latitude >= 55) isha = *sunsetDate + night / 7;
        const Instant safeIsha =
            moonsighting ? seasonAdjustedEveningTwilight(latitude, *dayOfYear, year, *sunsetDate, p.shafaq)
                         : *sunsetDate + night * portions.isha;
        if (!isha || *isha > safeIsha) isha = safeIsha;
    }

    // Maghrib by angle, when it falls after sunset and before Isha.
    if (p.maghribAngle) {
        const auto angleBased = dateOf(solar->hourAngle(-*p.maghribAngle, true));
        if (angleBased && *sunsetDate < *angleBased && (!isha || *isha > *angleBased)) maghrib = *angleBased;
    }

    if (!fajr || !dhuhr || !asr || !isha) return std::nullopt;

    auto finalTime = [&](Instant t, Prayer prayer) {
        t = plusMinutes(t, p.adjustments.minutes(prayer));
        t = plusMinutes(t, p.methodAdjustments.minutes(prayer));
        return roundedMinute(t, p.rounding);
    };

    PrayerTimes times;
    times.fajr_ = finalTime(*fajr, Prayer::fajr);
    times.sunrise_ = finalTime(sunrise, Prayer::sunrise);
    times.dhuhr_ = finalTime(*dhuhr, Prayer::dhuhr);
    times.asr_ = finalTime(*asr, Prayer::asr);
    times.maghrib_ = finalTime(maghrib, Prayer::maghrib);
    times.isha_ = finalTime(*isha, Prayer::isha);
    times.coordinates_ = coordinates;
    times.date_ = date;
    times.calculationParameters_ = p;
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

Instant PrayerTimes::time(Prayer prayer) const
{
    switch (prayer) {
    case Prayer::fajr: return fajr_;
    case Prayer::sunrise: return sunrise_;
    case Prayer::dhuhr: return dhuhr_;
    case Prayer::asr: return asr_;
    case Prayer::maghrib: return maghrib_;
    case Prayer::isha: return isha_;
    }
    return fajr_;
}

std::optional<Prayer> PrayerTimes::currentPrayer(Instant t) const
{
    if (isha_ <= t) return Prayer::isha;
    if (maghrib_ <= t) return Prayer::maghrib;
    if (asr_ <= t) return Prayer::asr;
    if (dhuhr_ <= t) return Prayer::dhuhr;
    if (sunrise_ <= t) return Prayer::sunrise;
    if (fajr_ <= t) return Prayer::fajr;
    return std::nullopt;
}

std::optional<Prayer> PrayerTimes::nextPrayer(Instant t) const
{
    if (isha_ <= t) return std::nullopt;
    if (maghrib_ <= t) return Prayer::isha;
    if (asr_ <= t) return Prayer::maghrib;
    if (dhuhr_ <= t) return Prayer::asr;
    if (sunrise_ <= t) return Prayer::dhuhr;
    if (fajr_ <= t) return Prayer::sunrise;
    return Prayer::fajr;
}

}  // namespace PrayerAstronomy
