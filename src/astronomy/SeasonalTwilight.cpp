/*
 * Turns the Moonsighting Committee's seasonal twilight curves into minutes and then into instants.
 * seasonAdjustedTwilightMinutes places the day on a curve that starts near the local winter
 * solstice, and the two wrappers build its anchors from the absolute latitude.
 */
#include "astronomy/SeasonalTwilight.h"

#include <cmath>

namespace PrayerAstronomy {

double seasonAdjustedTwilightMinutes(int dayOfYear, int year, double latitude, double a, double b, double c,
                                     double d)
{
    const bool leapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int daysInYear = leapYear ? 366 : 365;
    // 21 June is day 172 of a common year and day 173 of a leap year, so the southern count starts
    // at 0 on that day.
    const int shift = leapYear ? 173 : 172;

    int n = 0;
    if (latitude >= 0) {
        // 21 December, day 355 of a common year, gives 365 and wraps to 0.
        n = dayOfYear + 10;
        if (n >= daysInYear) n = n - daysInYear;
    } else {
        n = dayOfYear - shift;
        if (n < 0) n = n + daysInYear;
    }

    const double x = n;
    // Six linear pieces: a at n = 0, rising through b (91) and c (137) to d at 183, then falling
    // back through c and b.
    if (n < 91) return a + (b - a) / 91 * x;
    if (n < 137) return b + (c - b) / 46 * (x - 91);
    if (n < 183) return c + (d - c) / 46 * (x - 137);
    if (n < 229) return d + (c - d) / 46 * (x - 183);
    if (n < 275) return c + (b - c) / 46 * (x - 229);
    return b + (a - b) / 91 * (x - 275);
}

Instant seasonAdjustedMorningTwilight(double latitude, int dayOfYear, int year, Instant sunrise)
{
    const double l = std::abs(latitude);
    // At 55° the anchor a is 75 + 28.65 = 103.65 minutes; at the equator all four anchors are 75.
    const double a = 75 + (28.65 / 55) * l;
    const double b = 75 + (19.44 / 55) * l;
    const double c = 75 + (32.74 / 55) * l;
    const double d = 75 + (48.1 / 55) * l;
    const double minutes = seasonAdjustedTwilightMinutes(dayOfYear, year, latitude, a, b, c, d);
    return sunrise - std::round(60 * minutes);
}

Instant seasonAdjustedEveningTwilight(double latitude, int dayOfYear, int year, Instant sunset, Shafaq shafaq)
{
    const double l = std::abs(latitude);
    double a = 0, b = 0, c = 0, d = 0;
    switch (shafaq) {
    case Shafaq::general:
        a = 75 + (25.6 / 55) * l;
        b = 75 + (2.05 / 55) * l;
        c = 75 - (9.21 / 55) * l;
        d = 75 + (6.14 / 55) * l;
        break;
    case Shafaq::ahmer:
        a = 62 + (17.4 / 55) * l;
        b = 62 - (7.16 / 55) * l;
        c = 62 + (5.12 / 55) * l;
        d = 62 + (19.44 / 55) * l;
        break;
    case Shafaq::abyad:
        a = 75 + (25.6 / 55) * l;
        b = 75 + (7.16 / 55) * l;
        c = 75 + (36.84 / 55) * l;
        d = 75 + (81.84 / 55) * l;
        break;
    }
    const double minutes = seasonAdjustedTwilightMinutes(dayOfYear, year, latitude, a, b, c, d);
    return sunset + std::round(60 * minutes);
}

}  // namespace PrayerAstronomy
