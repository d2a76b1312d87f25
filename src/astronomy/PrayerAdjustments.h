#pragma once

#include "astronomy/Prayer.h"

namespace PrayerAstronomy {

// Whole minutes added to each prayer. Only meaningful while minutes × 60 fits a signed 64-bit integer.
struct PrayerAdjustments {
    int fajr = 0;
    int sunrise = 0;
    int dhuhr = 0;
    int asr = 0;
    int maghrib = 0;
    int isha = 0;

    // The field of `prayer`.
    constexpr int minutes(Prayer prayer) const
    {
        switch (prayer) {
        case Prayer::fajr: return fajr;
        case Prayer::sunrise: return sunrise;
        case Prayer::dhuhr: return dhuhr;
        case Prayer::asr: return asr;
        case Prayer::maghrib: return maghrib;
        case Prayer::isha: return isha;
        }
        return 0;
    }

    friend bool operator==(const PrayerAdjustments&, const PrayerAdjustments&) = default;
};

}  // namespace PrayerAstronomy
