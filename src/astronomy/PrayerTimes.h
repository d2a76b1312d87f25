#pragma once

#include "astronomy/CalculationParameters.h"
#include "astronomy/Coordinates.h"
#include "astronomy/Prayer.h"
#include "astronomy/UTCCalendar.h"

#include <array>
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

    Instant fajr() const { return time(Prayer::fajr); }
    Instant sunrise() const { return time(Prayer::sunrise); }
    Instant dhuhr() const { return time(Prayer::dhuhr); }
    Instant asr() const { return time(Prayer::asr); }
    Instant maghrib() const { return time(Prayer::maghrib); }
    Instant isha() const { return time(Prayer::isha); }
    const Coordinates& coordinates() const { return coordinates_; }
    const DateComponents& date() const { return date_; }
    const CalculationParameters& calculationParameters() const { return calculationParameters_; }

    // The instant of `prayer`.
    Instant time(Prayer prayer) const { return times_[static_cast<std::size_t>(prayer)]; }
    // The latest prayer that has begun at `instant` (a prayer whose time equals it has begun); nothing before
    // Fajr.
    std::optional<Prayer> currentPrayer(Instant instant) const;
    // The first prayer that has not begun at `instant`; nothing once Isha has begun.
    std::optional<Prayer> nextPrayer(Instant instant) const;

private:
    PrayerTimes() = default;

    std::array<Instant, allCases<Prayer>.size()> times_{};  // indexed by prayer, Fajr to Isha
    Coordinates coordinates_;
    DateComponents date_;
    CalculationParameters calculationParameters_;
};

}  // namespace PrayerAstronomy
