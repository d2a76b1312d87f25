/*
 * Encodes and decodes `CalculationParameters` and its parts with nlohmann::json. Decoding is
 * strict: the local helpers check presence and type and throw `DecodingError`, naming the JSON
 * type that was found. Enumerations are accepted only in their exact, case-sensitive raw spellings
 * through `fromRawValue`. Encoding writes the two optional fields only when they hold a value, and
 * decoding treats a missing member and a null member alike as absent, so absence survives a round
 * trip.
 */
#include "astronomy/CalculationParametersJson.h"

#include <limits>
#include <string>

namespace PrayerAstronomy {

namespace {

using nlohmann::json;

void requireObject(const json& j)
{
    if (!j.is_object()) throw DecodingError("expected an object, found " + std::string(j.type_name()));
}

// Checks for an object first, then for the key; a present null is returned, and the typed reader
// that receives it rejects it.
const json& member(const json& object, const char* key)
{
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end()) throw DecodingError(std::string("missing key \"") + key + "\"");
    return *it;
}

// The member, or nullptr when it is missing or null.
const json* optionalMember(const json& object, const char* key)
{
    requireObject(object);
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Accepts integer and floating JSON numbers alike: 18 decodes as 18.0.
double number(const json& value)
{
    if (!value.is_number()) throw DecodingError("expected a number, found " + std::string(value.type_name()));
    return value.get<double>();
}

// Floating numbers are rejected even when they are whole (18.0 gives "expected an integer").
// Integers outside the range of `int` fall through to the out-of-range error, and booleans fail
// the type checks.
int integer(const json& value)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n <= std::uint64_t(std::numeric_limits<int>::max())) return int(n);
    } else if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) return int(n);
    } else {
        throw DecodingError("expected an integer, found " + std::string(value.type_name()));
    }
    throw DecodingError("integer out of range: " + value.dump());
}

// Matching is exact: "Nearest" or "nearest " raises "unknown value".
template <class E>
E stringEnumeration(const json& value)
{
    if (!value.is_string()) throw DecodingError("expected a string, found " + std::string(value.type_name()));
    const auto& raw = value.get_ref<const std::string&>();
    const auto result = fromRawValue<E>(raw);
    if (!result) throw DecodingError("unknown value \"" + raw + "\"");
    return *result;
}

// Value-initialises `T` and dispatches to whichever `from_json` overload matches it.
template <class T>
T decoded(const json& value)
{
    T result{};
    from_json(value, result);
    return result;
}

}  // namespace

void to_json(json& j, CalculationMethod value) { j = std::string(rawValue(value)); }
void from_json(const json& j, CalculationMethod& value) { value = stringEnumeration<CalculationMethod>(j); }

// The madhab goes out as the integer 1 or 2, not as a string.
void to_json(json& j, Madhab value) { j = rawValue(value); }
void from_json(const json& j, Madhab& value)
{
    // An in-range integer that names no case, such as 3, passes `integer` and then fails here with
    // "unknown madhab 3".
    const int raw = integer(j);
    const auto result = fromRawValue<Madhab>(raw);
    if (!result) throw DecodingError("unknown madhab " + std::to_string(raw));
    value = *result;
}

void to_json(json& j, HighLatitudeRule value) { j = std::string(rawValue(value)); }
void from_json(const json& j, HighLatitudeRule& value) { value = stringEnumeration<HighLatitudeRule>(j); }

void to_json(json& j, Shafaq value) { j = std::string(rawValue(value)); }
void from_json(const json& j, Shafaq& value) { value = stringEnumeration<Shafaq>(j); }

void to_json(json& j, Rounding value) { j = std::string(rawValue(value)); }
void from_json(const json& j, Rounding& value) { value = stringEnumeration<Rounding>(j); }

void to_json(json& j, const PrayerAdjustments& value)
{
    // All six minutes are always written, sunrise included, even when they are zero.
    j = json{{"fajr", value.fajr},   {"sunrise", value.sunrise}, {"dhuhr", value.dhuhr},
             {"asr", value.asr},     {"maghrib", value.maghrib}, {"isha", value.isha}};
}

void from_json(const json& j, PrayerAdjustments& value)
{
    // All six keys are required. The initialisation is positional, so the order here has to follow
    // the member order of `PrayerAdjustments`.
    value = PrayerAdjustments{
        integer(member(j, "fajr")), integer(member(j, "sunrise")), integer(member(j, "dhuhr")),
        integer(member(j, "asr")),  integer(member(j, "maghrib")), integer(member(j, "isha")),
    };
}

void to_json(json& j, const Coordinates& value)
{
    j = json{{"latitude", value.latitude}, {"longitude", value.longitude}};
}

void from_json(const json& j, Coordinates& value)
{
    value = Coordinates{number(member(j, "latitude")), number(member(j, "longitude"))};
}

void to_json(json& j, const CalculationParameters& value)
{
    // Starts from an empty object so that the optional members can simply be left out.
    j = json::object();
    j["method"] = value.method;
    j["fajrAngle"] = value.fajrAngle;
    // Omitted when absent rather than written as null; decoding accepts either form.
    if (value.maghribAngle) j["maghribAngle"] = *value.maghribAngle;
    j["ishaAngle"] = value.ishaAngle;
    j["ishaInterval"] = value.ishaInterval;
    j["madhab"] = value.madhab;
    if (value.highLatitudeRule) j["highLatitudeRule"] = *value.highLatitudeRule;
    j["adjustments"] = value.adjustments;
    j["rounding"] = value.rounding;
    j["shafaq"] = value.shafaq;
    j["methodAdjustments"] = value.methodAdjustments;
}

void from_json(const json& j, CalculationParameters& value)
{
    // Fills a local copy and assigns it only at the end, so a throw partway through leaves `value`
    // unchanged.
    CalculationParameters result;
    result.method = decoded<CalculationMethod>(member(j, "method"));
    result.fajrAngle = number(member(j, "fajrAngle"));
    if (const json* angle = optionalMember(j, "maghribAngle")) result.maghribAngle = number(*angle);
    result.ishaAngle = number(member(j, "ishaAngle"));
    // Must be a JSON integer: an interval of 90.0 is rejected.
    result.ishaInterval = integer(member(j, "ishaInterval"));
    result.madhab = decoded<Madhab>(member(j, "madhab"));
    // A missing or null rule decodes as absent, which means the rule is chosen automatically.
    if (const json* rule = optionalMember(j, "highLatitudeRule")) {
        result.highLatitudeRule = decoded<HighLatitudeRule>(*rule);
    }
    result.adjustments = decoded<PrayerAdjustments>(member(j, "adjustments"));
    result.rounding = decoded<Rounding>(member(j, "rounding"));
    result.shafaq = decoded<Shafaq>(member(j, "shafaq"));
    result.methodAdjustments = decoded<PrayerAdjustments>(member(j, "methodAdjustments"));
    value = result;
}

}  // namespace PrayerAstronomy
