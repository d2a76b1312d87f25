#pragma once

#include "astronomy/CalculationParameters.h"
#include "astronomy/Coordinates.h"
#include "astronomy/Prayer.h"
#include "astronomy/UTCCalendar.h"

#include <chrono>
#include <optional>

namespace PrayerAstronomy {

// The six prayer times of one civil date for an observer, as instants (seconds since the Unix epoch), final:
// adjusted and rounded.
class PrayerTimes {
public:
    // The times of the date named by `date`'s year, month and day, read as a date of the UTC calendar (times
    // before 00:00 or after 24:00 UTC of that date are ordinary instants). Nothing when the day has no complete
    // set of times (the sun does not rise or set on it or on the next day) or the date cannot be handled.
    static std::optional<PrayerTimes> make(const Coordinates& coordinates, const DateComponents& date,
                                           const CalculationParameters& parameters);
    static std::optional<PrayerTimes> make(const Coordinates& coordinates, std::chrono::year_month_day date,
                                           const CalculationParameters& parameters);
    static std::optional<PrayerTimes> make(const Coordinates& coordinates, int year, int month, int day,
                                           const CalculationParameters& parameters);

    Instant fajr() const { return fajr_; }
    Instant sunrise() const { return sunrise_; }
    Instant dhuhr() const { return dhuhr_; }
    Instant asr() const { return asr_; }
    Instant maghrib() const { return maghrib_; }
    Instant isha() const { return isha_; }
    const Coordinates& coordinates() const { return coordinates_; }
    const DateComponents& date() const { return date_; }
    const CalculationParameters& calculationParameters() const { return calculationParameters_; }

    // The instant of `prayer`.
    Instant time(Prayer prayer) const;
    // The latest prayer that has begun at `instant` (a prayer whose time equals it has begun); nothing before
    // Fajr.
    std::optional<Prayer> currentPrayer(Instant instant) const;
    // The first prayer that has not begun at `instant`; nothing once Isha has begun.
    std::optional<Prayer> nextPrayer(Instant instant) const;

private:
    PrayerTimes() = default;

    Instant fajr_ = 0;
    Instant sunrise_ = 0;
    Instant dhuhr_ = 0;
    Instant asr_ = 0;
    Instant maghrib_ = 0;
    Instant isha_ = 0;
    Coordinates coordinates_;
    DateComponents date_;
    CalculationParameters calculationParameters_;
};

}  // namespace PrayerAstronomy
