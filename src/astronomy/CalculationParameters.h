#pragma once

#include "astronomy/AllCases.h"
#include "astronomy/Coordinates.h"
#include "astronomy/PrayerAdjustments.h"

#include <array>
#include <optional>
#include <string_view>

namespace PrayerAstronomy {

// The raw values of the enumerations below are persisted words (settings, analytics, the server's mapping):
// they are spelled exactly as the case names (Madhab: the integers 1 and 2).

enum class CalculationMethod {
    muslimWorldLeague,
    egyptian,
    karachi,
    ummAlQura,
    dubai,
    moonsightingCommittee,
    northAmerica,
    kuwait,
    qatar,
    singapore,
    tehran,
    turkey,
    other,
};

// Asr shadow rule.
enum class Madhab : int { shafi = 1, hanafi = 2 };

// How Fajr and Isha are bounded far from the equator. Where a rule is optional, absent means automatic:
// `recommendedHighLatitudeRule` of the observer.
enum class HighLatitudeRule { middleOfTheNight, seventhOfTheNight, twilightAngle };

// The evening-twilight variant of the Moonsighting Committee method; no effect with any other method.
enum class Shafaq { general, ahmer, abyad };

// Minute rounding of the final times (see `roundedMinute`).
enum class Rounding { nearest, up, none };

constexpr std::string_view rawValue(CalculationMethod method)
{
    switch (method) {
    case CalculationMethod::muslimWorldLeague: return "muslimWorldLeague";
    case CalculationMethod::egyptian: return "egyptian";
    case CalculationMethod::karachi: return "karachi";
    case CalculationMethod::ummAlQura: return "ummAlQura";
    case CalculationMethod::dubai: return "dubai";
    case CalculationMethod::moonsightingCommittee: return "moonsightingCommittee";
    case CalculationMethod::northAmerica: return "northAmerica";
    case CalculationMethod::kuwait: return "kuwait";
    case CalculationMethod::qatar: return "qatar";
    case CalculationMethod::singapore: return "singapore";
    case CalculationMethod::tehran: return "tehran";
    case CalculationMethod::turkey: return "turkey";
    case CalculationMethod::other: return "other";
    }
    return {};
}

constexpr int rawValue(Madhab madhab) { return static_cast<int>(madhab); }

constexpr std::string_view rawValue(HighLatitudeRule rule)
{
    switch (rule) {
    case HighLatitudeRule::middleOfTheNight: return "middleOfTheNight";
    case HighLatitudeRule::seventhOfTheNight: return "seventhOfTheNight";
    case HighLatitudeRule::twilightAngle: return "twilightAngle";
    }
    return {};
}

constexpr std::string_view rawValue(Shafaq shafaq)
{
    switch (shafaq) {
    case Shafaq::general: return "general";
    case Shafaq::ahmer: return "ahmer";
    case Shafaq::abyad: return "abyad";
    }
    return {};
}

constexpr std::string_view rawValue(Rounding rounding)
{
    switch (rounding) {
    case Rounding::nearest: return "nearest";
    case Rounding::up: return "up";
    case Rounding::none: return "none";
    }
    return {};
}

template <>
struct CaseList<CalculationMethod> {
    static constexpr std::array<CalculationMethod, 13> values{
        CalculationMethod::muslimWorldLeague, CalculationMethod::egyptian,
        CalculationMethod::karachi,           CalculationMethod::ummAlQura,
        CalculationMethod::dubai,             CalculationMethod::moonsightingCommittee,
        CalculationMethod::northAmerica,      CalculationMethod::kuwait,
        CalculationMethod::qatar,             CalculationMethod::singapore,
        CalculationMethod::tehran,            CalculationMethod::turkey,
        CalculationMethod::other,
    };
};

template <>
struct CaseList<Madhab> {
    static constexpr std::array<Madhab, 2> values{Madhab::shafi, Madhab::hanafi};
};

template <>
struct CaseList<HighLatitudeRule> {
    static constexpr std::array<HighLatitudeRule, 3> values{
        HighLatitudeRule::middleOfTheNight, HighLatitudeRule::seventhOfTheNight, HighLatitudeRule::twilightAngle};
};

template <>
struct CaseList<Shafaq> {
    static constexpr std::array<Shafaq, 3> values{Shafaq::general, Shafaq::ahmer, Shafaq::abyad};
};

template <>
struct CaseList<Rounding> {
    static constexpr std::array<Rounding, 3> values{Rounding::nearest, Rounding::up, Rounding::none};
};

// The shadow factor of the Asr altitude: 1 for shafi, 2 for hanafi.
constexpr int shadowLength(Madhab madhab) { return madhab == Madhab::hanafi ? 2 : 1; }

// seventhOfTheNight when the signed latitude is greater than 48, otherwise middleOfTheNight.
constexpr HighLatitudeRule recommendedHighLatitudeRule(const Coordinates& coordinates)
{
    return coordinates.latitude > 48 ? HighLatitudeRule::seventhOfTheNight : HighLatitudeRule::middleOfTheNight;
}

// Fractions of the night (sunset to the next sunrise) that bound Fajr before sunrise and Isha after sunset.
struct NightPortions {
    double fajr = 0;
    double isha = 0;

    friend bool operator==(const NightPortions&, const NightPortions&) = default;
};

// The complete input of one prayer-time computation. Made by `parameters(CalculationMethod)`; callers then
// overwrite single fields.
struct CalculationParameters {
    CalculationMethod method = CalculationMethod::other;
    double fajrAngle = 0;                   // degrees below the horizon
    std::optional<double> maghribAngle;     // degrees below the horizon; absent: Maghrib at sunset
    double ishaAngle = 0;                   // degrees below the horizon
    int ishaInterval = 0;                   // minutes after sunset; 0 or less: Isha by angle
    Madhab madhab = Madhab::shafi;
    std::optional<HighLatitudeRule> highLatitudeRule;  // absent: automatic
    PrayerAdjustments adjustments;          // the user's minutes
    Rounding rounding = Rounding::nearest;
    Shafaq shafaq = Shafaq::general;
    PrayerAdjustments methodAdjustments;    // the method's own minutes

    NightPortions nightPortions(HighLatitudeRule rule) const;

    friend bool operator==(const CalculationParameters&, const CalculationParameters&) = default;
};

// The method's fixed parameter record: madhab shafi, no high-latitude rule, no user adjustments, shafaq general.
CalculationParameters parameters(CalculationMethod method);

}  // namespace PrayerAstronomy
