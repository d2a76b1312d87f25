/*
 * Names the six prayers in daily order and lists them for CaseList; PrayerTimes uses each
 * enumerator's value as an index.
 */
#pragma once

#include "astronomy/AllCases.h"

#include <array>

namespace PrayerAstronomy {

enum class Prayer { fajr, sunrise, dhuhr, asr, maghrib, isha };

template <>
struct CaseList<Prayer> {
    static constexpr std::array<Prayer, 6> values{Prayer::fajr,    Prayer::sunrise, Prayer::dhuhr,
                                                  Prayer::asr,     Prayer::maghrib, Prayer::isha};
};

}  // namespace PrayerAstronomy
