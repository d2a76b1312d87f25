/*
 * Tests the JSON mapping of calculation parameters, coordinates, adjustments and enums. Every
 * method's parameters round-trip, and encoded keys and values match a fixed shape. Absent optional
 * fields are left out when writing, and are accepted as missing or null when reading. Any missing,
 * null or ill-typed required value throws DecodingError. muslimWorldLeagueDocument is the valid
 * baseline that each failure case edits one key of.
 */
#include "AstronomyTestSupport.h"

#include "astronomy/CalculationParametersJson.h"

#include <gtest/gtest.h>

using namespace PrayerAstronomy;
using nlohmann::json;

namespace {

// Conversion goes through the library's json constructor, which finds the module's to_json for
// CalculationParameters.
json encoded(const CalculationParameters& p) { return json(p); }

json muslimWorldLeagueDocument()
{
    // Has all nine required keys and neither optional one, so decoding it must give exactly the
    // muslimWorldLeague parameters.
    return json::parse(R"({
        "method": "muslimWorldLeague", "fajrAngle": 18, "ishaAngle": 17, "ishaInterval": 0, "madhab": 1,
        "adjustments": {"fajr": 0, "sunrise": 0, "dhuhr": 0, "asr": 0, "maghrib": 0, "isha": 0},
        "rounding": "nearest", "shafaq": "general",
        "methodAdjustments": {"fajr": 0, "sunrise": 0, "dhuhr": 1, "asr": 0, "maghrib": 0, "isha": 0}
    })");
}

}  // namespace

TEST(CalculationParametersJson, EveryMethodRoundTrips)
{
    for (CalculationMethod method : allCases<CalculationMethod>) {
        CalculationParameters p = parameters(method);
        EXPECT_EQ(encoded(p).get<CalculationParameters>(), p) << rawValue(method);
        // The second pass sets non-default values for most fields, including the optional
        // highLatitudeRule, so present optionals also round-trip.
        p.madhab = Madhab::hanafi;
        p.highLatitudeRule = HighLatitudeRule::twilightAngle;
        p.adjustments = {-1, 2, -3, 4, -5, 6};
        p.shafaq = Shafaq::abyad;
        p.rounding = Rounding::none;
        EXPECT_EQ(encoded(p).get<CalculationParameters>(), p) << rawValue(method);
    }
}

TEST(CalculationParametersJson, KeysAndValues)
{
    CalculationParameters p = parameters(CalculationMethod::tehran);
    p.madhab = Madhab::hanafi;
    p.highLatitudeRule = HighLatitudeRule::seventhOfTheNight;
    const json j = encoded(p);
    // Eleven keys: the nine required plus both optionals, present here because tehran has a
    // maghribAngle and highLatitudeRule was set.
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(j.at("method"), "tehran");
    EXPECT_EQ(j.at("fajrAngle"), 17.7);
    EXPECT_EQ(j.at("maghribAngle"), 4.5);
    EXPECT_EQ(j.at("ishaAngle"), 14.0);
    EXPECT_EQ(j.at("ishaInterval"), 0);
    // Madhab is written as its raw number, hanafi being 2, while the other enums are written as
    // strings.
    EXPECT_EQ(j.at("madhab"), 2);
    EXPECT_EQ(j.at("highLatitudeRule"), "seventhOfTheNight");
    EXPECT_EQ(j.at("rounding"), "nearest");
    EXPECT_EQ(j.at("shafaq"), "general");
    EXPECT_EQ(j.at("adjustments"), json::parse(R"({"fajr":0,"sunrise":0,"dhuhr":0,"asr":0,"maghrib":0,"isha":0})"));
    // Tehran's method adjustments are all zero, the same as the default user adjustments.
    EXPECT_EQ(j.at("methodAdjustments"), j.at("adjustments"));
}

TEST(CalculationParametersJson, AbsentOptionalsAreNotWritten)
{
    const json j = encoded(parameters(CalculationMethod::muslimWorldLeague));
    EXPECT_FALSE(j.contains("maghribAngle"));
    EXPECT_FALSE(j.contains("highLatitudeRule"));
    // Nine keys, the required ones only.
    EXPECT_EQ(j.size(), 9u);
}

TEST(CalculationParametersJson, OptionalsMayBeMissingOrNullWhenReading)
{
    const auto p = muslimWorldLeagueDocument().get<CalculationParameters>();
    EXPECT_EQ(p, parameters(CalculationMethod::muslimWorldLeague));
    json withNulls = muslimWorldLeagueDocument();
    withNulls["maghribAngle"] = nullptr;
    withNulls["highLatitudeRule"] = nullptr;
    EXPECT_EQ(withNulls.get<CalculationParameters>(), parameters(CalculationMethod::muslimWorldLeague));
    json undeclared = muslimWorldLeagueDocument();
    undeclared["somethingElse"] = true;
    // Unknown keys are ignored when reading.
    EXPECT_EQ(undeclared.get<CalculationParameters>(), parameters(CalculationMethod::muslimWorldLeague));
}

TEST(CalculationParametersJson, EachRequiredKeyIsRequired)
{
    for (const char* key : {"method", "fajrAngle", "ishaAngle", "ishaInterval", "madhab", "adjustments", "rounding",
                            "shafaq", "methodAdjustments"}) {
        json missing = muslimWorldLeagueDocument();
        missing.erase(key);
        EXPECT_THROW(missing.get<CalculationParameters>(), DecodingError) << key;
        // Null stands for absent only where absence is allowed.
        json null = muslimWorldLeagueDocument();
        null[key] = nullptr;
        EXPECT_THROW(null.get<CalculationParameters>(), DecodingError) << key << " null";
    }
    json adjustment = muslimWorldLeagueDocument();
    // A null inside adjustments also fails, because each of the six prayers is required there.
    adjustment["adjustments"]["isha"] = nullptr;
    EXPECT_THROW(adjustment.get<CalculationParameters>(), DecodingError);
    EXPECT_THROW(json::parse(R"({"latitude":1,"longitude":null})").get<Coordinates>(), DecodingError);
}

TEST(CalculationParametersJson, WrongValuesFail)
{
    auto fails = [](const char* key, json value) {
        json j = muslimWorldLeagueDocument();
        j[key] = std::move(value);
        EXPECT_THROW(j.get<CalculationParameters>(), DecodingError) << key << " = " << j[key].dump();
    };
    fails("method", "MuslimWorldLeague");
    // Method names must match exactly; a capitalised name, an empty string or a number all fail.
    fails("method", "");
    fails("method", 0);
    fails("fajrAngle", "18");
    // ishaInterval must be an integer: a fraction fails, and so does 1e12, beyond the range of
    // int.
    fails("ishaInterval", 1.5);
    fails("ishaInterval", 1e12);
    // Madhab accepts only 1 and 2; both neighbours and the name as a string are rejected.
    fails("madhab", 0);
    fails("madhab", 3);
    fails("madhab", "shafi");
    fails("highLatitudeRule", "automatic");
    fails("rounding", "down");
    fails("shafaq", "Abyad");
    fails("maghribAngle", "4.5");
    // An adjustments object lacking isha fails, as does an array in its place.
    fails("adjustments", json::parse(R"({"fajr":0,"sunrise":0,"dhuhr":0,"asr":0,"maghrib":0})"));
    fails("adjustments", json::array());
    // A top-level array is not an object and cannot be decoded.
    EXPECT_THROW(json::array().get<CalculationParameters>(), DecodingError);
}

TEST(CalculationParametersJson, CoordinatesAndAdjustments)
{
    const Coordinates c{40.7128, -74.006};
    EXPECT_EQ(json(c), json::parse(R"({"latitude":40.7128,"longitude":-74.006})"));
    EXPECT_EQ(json(c).get<Coordinates>(), c);
    EXPECT_THROW(json::parse(R"({"latitude":1})").get<Coordinates>(), DecodingError);
    const PrayerAdjustments a{1, -2, 3, -4, 5, -6};
    EXPECT_EQ(json(a).get<PrayerAdjustments>(), a);
    EXPECT_EQ(json(Madhab::shafi), 1);
    EXPECT_EQ(json(CalculationMethod::moonsightingCommittee), "moonsightingCommittee");
}
