#pragma once

#include "astronomy/PrayerTimes.h"
#include "astronomy/UTCCalendar.h"

#include <optional>

namespace PrayerAstronomy {

// The Sunnah times of the night from Maghrib to the next day's Fajr, each rounded to the nearest minute.
struct SunnahTimes {
    Instant middleOfTheNight = 0;
    Instant lastThirdOfTheNight = 0;

    // The night after `today`'s Maghrib: computes the next day's times with the same coordinates and
    // parameters. Nothing when those cannot be computed (polar conditions) or the date cannot be handled.
    static std::optional<SunnahTimes> make(const PrayerTimes& today);
    // The night from `maghrib` to `nextFajr` (both final times).
    static SunnahTimes ofNight(Instant maghrib, Instant nextFajr);
};

}  // namespace PrayerAstronomy
