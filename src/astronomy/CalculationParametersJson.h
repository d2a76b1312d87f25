#pragma once

// The JSON form of the module's parameter values, for nlohmann::json (`json j = parameters;`,
// `j.get<CalculationParameters>()`). Kept apart from the arithmetic, which needs only the standard library.

#include "astronomy/CalculationParameters.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace PrayerAstronomy {

// Any failure to decode: a required key missing, a value of the wrong type or range, an unknown raw value.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Enumerations: their raw values (strings; Madhab: the integers 1 and 2).
void to_json(nlohmann::json& j, CalculationMethod value);
void from_json(const nlohmann::json& j, CalculationMethod& value);
void to_json(nlohmann::json& j, Madhab value);
void from_json(const nlohmann::json& j, Madhab& value);
void to_json(nlohmann::json& j, HighLatitudeRule value);
void from_json(const nlohmann::json& j, HighLatitudeRule& value);
void to_json(nlohmann::json& j, Shafaq value);
void from_json(const nlohmann::json& j, Shafaq& value);
void to_json(nlohmann::json& j, Rounding value);
void from_json(const nlohmann::json& j, Rounding& value);

// {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}: all six required.
void to_json(nlohmann::json& j, const PrayerAdjustments& value);
void from_json(const nlohmann::json& j, PrayerAdjustments& value);

// {"latitude", "longitude"}: both required.
void to_json(nlohmann::json& j, const Coordinates& value);
void from_json(const nlohmann::json& j, Coordinates& value);

// The field names as keys; "maghribAngle" and "highLatitudeRule" are written only when present and may be
// missing (or null) when reading; the other nine are required.
void to_json(nlohmann::json& j, const CalculationParameters& value);
void from_json(const nlohmann::json& j, CalculationParameters& value);

}  // namespace PrayerAstronomy
