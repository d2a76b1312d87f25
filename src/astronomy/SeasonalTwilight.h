#pragma once

#include "astronomy/CalculationParameters.h"
#include "astronomy/UTCCalendar.h"

namespace PrayerAstronomy {

// The Moonsighting Committee's seasonal twilight: minutes between Fajr and sunrise, and between sunset and
// Isha, as a piecewise-linear curve over the year through four anchors a (winter solstice), b, c, d (summer
// solstice) that grow with the absolute latitude.

// Minutes of twilight on day `dayOfYear` (1 for 1 January) of `year` at `latitude` for anchors a to d (minutes).
double seasonAdjustedTwilightMinutes(int dayOfYear, int year, double latitude, double a, double b, double c,
                                     double d);

// The earliest Fajr: `sunrise` less the morning curve's minutes (rounded to whole seconds, halves away from 0).
Instant seasonAdjustedMorningTwilight(double latitude, int dayOfYear, int year, Instant sunrise);

// The latest Isha: `sunset` plus the evening curve of `shafaq` (rounded to whole seconds, halves away from 0).
Instant seasonAdjustedEveningTwilight(double latitude, int dayOfYear, int year, Instant sunset, Shafaq shafaq);

}  // namespace PrayerAstronomy
