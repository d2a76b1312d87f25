/*
 * Builds the fixed parameter record for each calculation method and derives the night fractions
 * used by the high-latitude rules. `parameters` switches over every method and passes its values
 * to `record`. `record` sets the angles, the Isha interval, the rounding and the method's own
 * minutes. It leaves madhab, the high-latitude rule, the user adjustments and shafaq at the
 * defaults of `CalculationParameters`.
 */
#include "astronomy/CalculationParameters.h"

namespace PrayerAstronomy {

NightPortions CalculationParameters::nightPortions(HighLatitudeRule rule) const
{
    switch (rule) {
    case HighLatitudeRule::middleOfTheNight: return {1.0 / 2.0, 1.0 / 2.0};
    case HighLatitudeRule::seventhOfTheNight: return {1.0 / 7.0, 1.0 / 7.0};
    // The fraction is the angle divided by 60: with Muslim World League's angles, Fajr 18 gives
    // 0.3 and Isha 17 gives about 0.2833 of the night.
    case HighLatitudeRule::twilightAngle: return {fajrAngle / 60, ishaAngle / 60};
    }
    // Reached only when `rule` holds a value outside the three enumerators, which gives portions
    // of {0, 0}.
    return {};
}

namespace {

// The arguments are positional, with `maghribAngle` after `ishaInterval` and not next to the other
// angles, so swapping two of the doubles would still compile.
CalculationParameters record(CalculationMethod method, double fajrAngle, double ishaAngle, int ishaInterval,
                             std::optional<double> maghribAngle, Rounding rounding,
                             PrayerAdjustments methodAdjustments)
{
    CalculationParameters p;
    p.method = method;
    p.fajrAngle = fajrAngle;
    p.maghribAngle = maghribAngle;
    p.ishaAngle = ishaAngle;
    p.ishaInterval = ishaInterval;
    p.rounding = rounding;
    p.methodAdjustments = methodAdjustments;
    return p;
}

}  // namespace

CalculationParameters parameters(CalculationMethod method)
{
    using M = CalculationMethod;
    constexpr auto absent = std::nullopt;
    constexpr auto nearest = Rounding::nearest;
    constexpr PrayerAdjustments none{};
    // The only method minute shared by several methods: a one-minute Dhuhr offset.
    constexpr PrayerAdjustments dhuhrPlusOne{.dhuhr = 1};
    switch (method) {
    case M::muslimWorldLeague: return record(method, 18, 17, 0, absent, nearest, dhuhrPlusOne);
    case M::egyptian: return record(method, 19.5, 17.5, 0, absent, nearest, dhuhrPlusOne);
    case M::karachi: return record(method, 18, 18, 0, absent, nearest, dhuhrPlusOne);
    // An Isha angle of 0 with an interval of 90 puts Isha 90 minutes after sunset; Qatar below
    // uses the same pattern.
    case M::ummAlQura: return record(method, 18.5, 0, 90, absent, nearest, none);
    case M::dubai:
        return record(method, 18.2, 18.2, 0, absent, nearest, {.sunrise = -3, .dhuhr = 3, .asr = 3, .maghrib = 3});
    case M::moonsightingCommittee:
        return record(method, 18, 18, 0, absent, nearest, {.dhuhr = 5, .maghrib = 3});
    case M::northAmerica: return record(method, 15, 15, 0, absent, nearest, dhuhrPlusOne);
    case M::kuwait: return record(method, 18, 17.5, 0, absent, nearest, none);
    case M::qatar: return record(method, 18, 0, 90, absent, nearest, none);
    // The only method that rounds up instead of to the nearest minute.
    case M::singapore: return record(method, 20, 18, 0, absent, Rounding::up, dhuhrPlusOne);
    // The only method with a Maghrib angle; in every other method Maghrib stays at sunset.
    case M::tehran: return record(method, 17.7, 14, 0, 4.5, nearest, none);
    case M::turkey:
        return record(method, 18, 17, 0, absent, nearest, {.sunrise = -7, .dhuhr = 5, .asr = 4, .maghrib = 7});
    case M::other: return record(method, 0, 0, 0, absent, nearest, none);
    }
    // Reached only for a value outside the enumeration; it returns the `other` record with
    // `method` set to `other`, not to the input value.
    return record(M::other, 0, 0, 0, absent, nearest, none);
}

}  // namespace PrayerAstronomy
