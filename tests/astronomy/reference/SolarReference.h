#pragma once

// An independent solar model for cross-checking the prayer-time astronomy, written from public formulas:
// the Julian day counted from the Unix epoch with <chrono>, and the NOAA solar-position formulas (geometric
// mean longitude and anomaly, equation of the centre, apparent longitude, corrected obliquity, declination and
// the equation of time of Smart's series). Event times are found by iterating the hour-angle relation with the
// sun's state re-evaluated at the estimated moment. It shares no code with the module.

#include <chrono>
#include <optional>

namespace reference {

struct SunState {
    double declination = 0;              // degrees
    double equationOfTimeMinutes = 0;    // apparent minus mean solar time
};

// The Julian day of 00:00 UT of a date.
double julianDayAtMidnight(std::chrono::year_month_day date);

// The sun at a Julian day (UT, no ΔT).
SunState sunAt(double julianDay);

// Minutes after 00:00 UT of `date` (may lie outside [0, 1440)) of the solar transit nearest to local noon.
double transitMinutes(std::chrono::year_month_day date, double longitude);

// The moment the sun's centre passes an altitude, and how fast its altitude changes then (degrees per hour,
// at most 15). The slower the sun, the more any model's time of the crossing depends on its details.
struct Crossing {
    double minutes = 0;        // after 00:00 UT of the date; may lie outside [0, 1440)
    double degreesPerHour = 0;
};

// The crossing of `altitude` degrees in the morning or in the afternoon of the day's transit; nothing when the
// sun does not reach that altitude.
std::optional<Crossing> altitudeCrossing(std::chrono::year_month_day date, double latitude, double longitude,
                                         double altitude, bool afternoon);

// The altitude at which the shadow of a vertical rod is its noon shadow plus `shadowFactor` times its height,
// for a noon zenith distance |latitude − declination|.
double shadowAltitude(double latitude, double declination, double shadowFactor);

}  // namespace reference
