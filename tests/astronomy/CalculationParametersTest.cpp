/*
 * Tests the fixed parameter table of each calculation method and the enum helpers around it.
 * ParameterTable walks its rows in the enum's declaration order. It checks raw names both ways,
 * each method-specific field, and the fields every method shares by default. The other tests pin
 * single notable values and exact, case-sensitive raw-value parsing. They also cover madhab shadow
 * lengths, adjustment lookup by prayer, field-wise equality, night portions for each high-latitude
 * rule, and the latitude threshold for the recommended rule.
 */
#include "AstronomyTestSupport.h"

#include "astronomy/CalculationParameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace PrayerAstronomy;

// One expected row per method, holding only the fields that vary between methods; the shared
// defaults are checked separately in the loop.
struct MethodRow {
    CalculationMethod method;
    const char* raw;
    double fajrAngle;
    double ishaAngle;
    int ishaInterval;
    std::optional<double> maghribAngle;
    Rounding rounding;
    PrayerAdjustments methodAdjustments;
};

TEST(CalculationMethod, ParameterTable)
{
    using M = CalculationMethod;
    // Rows must follow declaration order because row i is compared with allCases[i]; the two rows
    // with a zero ishaAngle are the ones with a non-zero ishaInterval of 90.
    const MethodRow table[] = {
        {M::muslimWorldLeague, "muslimWorldLeague", 18, 17, 0, std::nullopt, Rounding::nearest, {0, 0, 1, 0, 0, 0}},
        {M::egyptian, "egyptian", 19.5, 17.5, 0, std::nullopt, Rounding::nearest, {0, 0, 1, 0, 0, 0}},
        {M::karachi, "karachi", 18, 18, 0, std::nullopt, Rounding::nearest, {0, 0, 1, 0, 0, 0}},
        {M::ummAlQura, "ummAlQura", 18.5, 0, 90, std::nullopt, Rounding::nearest, {0, 0, 0, 0, 0, 0}},
        {M::dubai, "dubai", 18.2, 18.2, 0, std::nullopt, Rounding::nearest, {0, -3, 3, 3, 3, 0}},
        {M::moonsightingCommittee, "moonsightingCommittee", 18, 18, 0, std::nullopt, Rounding::nearest,
         {0, 0, 5, 0, 3, 0}},
        {M::northAmerica, "northAmerica", 15, 15, 0, std::nullopt, Rounding::nearest, {0, 0, 1, 0, 0, 0}},
        {M::kuwait, "kuwait", 18, 17.5, 0, std::nullopt, Rounding::nearest, {0, 0, 0, 0, 0, 0}},
        {M::qatar, "qatar", 18, 0, 90, std::nullopt, Rounding::nearest, {0, 0, 0, 0, 0, 0}},
        {M::singapore, "singapore", 20, 18, 0, std::nullopt, Rounding::up, {0, 0, 1, 0, 0, 0}},
        {M::tehran, "tehran", 17.7, 14, 0, 4.5, Rounding::nearest, {0, 0, 0, 0, 0, 0}},
        {M::turkey, "turkey", 18, 17, 0, std::nullopt, Rounding::nearest, {0, -7, 5, 4, 7, 0}},
        {M::other, "other", 0, 0, 0, std::nullopt, Rounding::nearest, {0, 0, 0, 0, 0, 0}},
    };
    // Stops before indexing if the enum gains or loses a case without the table changing.
    ASSERT_EQ(std::size(table), allCases<CalculationMethod>.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const MethodRow& row = table[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allCases<CalculationMethod>[i], row.method);  // declaration order
        EXPECT_EQ(rawValue(row.method), row.raw);
        // rawValue and fromRawValue must agree in both directions for every method.
        EXPECT_EQ(fromRawValue<CalculationMethod>(row.raw), row.method);

        const CalculationParameters p = parameters(row.method);
        EXPECT_EQ(p.method, row.method);
        EXPECT_EQ(p.fajrAngle, row.fajrAngle);
        EXPECT_EQ(p.ishaAngle, row.ishaAngle);
        EXPECT_EQ(p.ishaInterval, row.ishaInterval);
        EXPECT_EQ(p.maghribAngle, row.maghribAngle);
        EXPECT_EQ(p.rounding, row.rounding);
        EXPECT_EQ(p.methodAdjustments, row.methodAdjustments);
        // The same for every method.
        EXPECT_EQ(p.madhab, Madhab::shafi);
        EXPECT_EQ(p.highLatitudeRule, std::nullopt);
        EXPECT_EQ(p.adjustments, PrayerAdjustments{});
        EXPECT_EQ(p.shafaq, Shafaq::general);
    }
}

TEST(CalculationMethod, SingleFieldsOfNote)
{
    EXPECT_EQ(parameters(CalculationMethod::tehran).maghribAngle, 4.5);
    EXPECT_EQ(parameters(CalculationMethod::tehran).ishaAngle, 14);
    const PrayerAdjustments turkey = parameters(CalculationMethod::turkey).methodAdjustments;
    EXPECT_EQ(turkey.sunrise, -7);
    EXPECT_EQ(turkey.dhuhr, 5);
    EXPECT_EQ(turkey.asr, 4);
    EXPECT_EQ(turkey.maghrib, 7);
    EXPECT_EQ(parameters(CalculationMethod::other).fajrAngle, 0);
    EXPECT_EQ(parameters(CalculationMethod::other).ishaAngle, 0);
    EXPECT_EQ(parameters(CalculationMethod::other).methodAdjustments, PrayerAdjustments{});
    // 18.2 and 17.7 are the nearest doubles of the decimals.
    EXPECT_EQ(parameters(CalculationMethod::dubai).fajrAngle, 18.2);
    EXPECT_EQ(parameters(CalculationMethod::tehran).fajrAngle, 17.7);
    // Only singapore rounds up; only tehran has an angle-based Maghrib.
    for (CalculationMethod method : allCases<CalculationMethod>) {
        EXPECT_EQ(parameters(method).rounding == Rounding::up, method == CalculationMethod::singapore);
        EXPECT_EQ(parameters(method).maghribAngle.has_value(), method == CalculationMethod::tehran);
    }
}

TEST(CalculationMethod, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(fromRawValue<CalculationMethod>("MuslimWorldLeague"), std::nullopt);
    EXPECT_EQ(fromRawValue<CalculationMethod>(""), std::nullopt);
    // Trailing whitespace is not trimmed.
    EXPECT_EQ(fromRawValue<CalculationMethod>("muslimWorldLeague "), std::nullopt);
    EXPECT_EQ(fromRawValue<CalculationMethod>("moonsightingCommittee"), CalculationMethod::moonsightingCommittee);
    // A std::string is accepted as well as a string literal.
    EXPECT_EQ(fromRawValue<CalculationMethod>(std::string("turkey")), CalculationMethod::turkey);
}

TEST(Madhab, RawValuesAndShadowLength)
{
    // Madhab's raw values start at 1, so 0 is as invalid as 3.
    EXPECT_EQ(fromRawValue<Madhab>(0), std::nullopt);
    EXPECT_EQ(fromRawValue<Madhab>(3), std::nullopt);
    EXPECT_EQ(fromRawValue<Madhab>(1), Madhab::shafi);
    EXPECT_EQ(fromRawValue<Madhab>(2), Madhab::hanafi);
    EXPECT_EQ(rawValue(Madhab::hanafi), 2);
    EXPECT_EQ(rawValue(Madhab::shafi), 1);
    // For both schools the shadow length equals the raw value: 1 for shafi, 2 for hanafi.
    EXPECT_EQ(shadowLength(Madhab::shafi), 1);
    EXPECT_EQ(shadowLength(Madhab::hanafi), 2);
    EXPECT_EQ(allCases<Madhab>, (std::array{Madhab::shafi, Madhab::hanafi}));
}

TEST(Enumerations, CasesAndRawValuesInDeclarationOrder)
{
    EXPECT_EQ(allCases<HighLatitudeRule>, (std::array{HighLatitudeRule::middleOfTheNight,
                                                      HighLatitudeRule::seventhOfTheNight,
                                                      HighLatitudeRule::twilightAngle}));
    EXPECT_EQ(rawValue(HighLatitudeRule::middleOfTheNight), "middleOfTheNight");
    EXPECT_EQ(rawValue(HighLatitudeRule::seventhOfTheNight), "seventhOfTheNight");
    EXPECT_EQ(rawValue(HighLatitudeRule::twilightAngle), "twilightAngle");
    EXPECT_EQ(allCases<Shafaq>, (std::array{Shafaq::general, Shafaq::ahmer, Shafaq::abyad}));
    EXPECT_EQ(rawValue(Shafaq::general), "general");
    EXPECT_EQ(rawValue(Shafaq::ahmer), "ahmer");
    EXPECT_EQ(rawValue(Shafaq::abyad), "abyad");
    EXPECT_EQ(allCases<Rounding>, (std::array{Rounding::nearest, Rounding::up, Rounding::none}));
    EXPECT_EQ(rawValue(Rounding::nearest), "nearest");
    EXPECT_EQ(rawValue(Rounding::up), "up");
    EXPECT_EQ(rawValue(Rounding::none), "none");
    EXPECT_EQ(allCases<Prayer>, (std::array{Prayer::fajr, Prayer::sunrise, Prayer::dhuhr, Prayer::asr,
                                            Prayer::maghrib, Prayer::isha}));
    // Each high-latitude rule, shafaq and rounding case survives rawValue followed by
    // fromRawValue.
    for (auto rule : allCases<HighLatitudeRule>) EXPECT_EQ(fromRawValue<HighLatitudeRule>(rawValue(rule)), rule);
    for (auto shafaq : allCases<Shafaq>) EXPECT_EQ(fromRawValue<Shafaq>(rawValue(shafaq)), shafaq);
    for (auto rounding : allCases<Rounding>) EXPECT_EQ(fromRawValue<Rounding>(rawValue(rounding)), rounding);
    EXPECT_EQ(fromRawValue<HighLatitudeRule>("MiddleOfTheNight"), std::nullopt);
    EXPECT_EQ(fromRawValue<Shafaq>("Ahmer"), std::nullopt);
    EXPECT_EQ(fromRawValue<Rounding>("down"), std::nullopt);
}

TEST(PrayerAdjustments, FieldsAndEquality)
{
    const PrayerAdjustments a{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(a, (PrayerAdjustments{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(a, (PrayerAdjustments{1, 2, 3, 4, 5, 7}));
    EXPECT_EQ(PrayerAdjustments{}, (PrayerAdjustments{0, 0, 0, 0, 0, 0}));
    int expected = 1;
    // minutes(prayer) follows allCases<Prayer> order, so fields 1 to 6 come back as fajr 1 through
    // isha 6.
    for (Prayer prayer : allCases<Prayer>) EXPECT_EQ(a.minutes(prayer), expected++);
}

TEST(CalculationParameters, EqualityComparesEveryField)
{
    const CalculationParameters base = parameters(CalculationMethod::muslimWorldLeague);
    EXPECT_EQ(base, parameters(CalculationMethod::muslimWorldLeague));
    auto changed = base;
    // Each change touches a different kind of field: an optional, a nested adjustment and an enum.
    changed.highLatitudeRule = HighLatitudeRule::middleOfTheNight;
    EXPECT_NE(base, changed);
    changed = base;
    changed.methodAdjustments.isha = 1;
    EXPECT_NE(base, changed);
    changed = base;
    changed.shafaq = Shafaq::abyad;
    EXPECT_NE(base, changed);
    EXPECT_EQ((Coordinates{1, 2}), (Coordinates{1, 2}));
    EXPECT_NE((Coordinates{1, 2}), (Coordinates{2, 1}));
}

TEST(CalculationParameters, NightPortions)
{
    const CalculationParameters egyptian = parameters(CalculationMethod::egyptian);
    // middleOfTheNight gives both prayers half the night; seventhOfTheNight gives 1/7, which as a
    // double is 0.14285714285714285.
    EXPECT_EQ(egyptian.nightPortions(HighLatitudeRule::middleOfTheNight), (NightPortions{0.5, 0.5}));
    EXPECT_EQ(egyptian.nightPortions(HighLatitudeRule::seventhOfTheNight),
              (NightPortions{0.14285714285714285, 0.14285714285714285}));
    const NightPortions twilight = egyptian.nightPortions(HighLatitudeRule::twilightAngle);
    // twilightAngle divides each angle by 60: egyptian's 19.5 gives 0.325 and its 17.5 gives about
    // 0.2917.
    EXPECT_EQ(twilight.fajr, 0.325);
    EXPECT_EQ(twilight.isha, 17.5 / 60);
    EXPECT_NEAR(twilight.isha, 0.2916666, 1e-7);
    const NightPortions mwl =
        parameters(CalculationMethod::muslimWorldLeague).nightPortions(HighLatitudeRule::twilightAngle);
    // For muslimWorldLeague the same rule gives 18/60 = 0.3 and 17/60.
    EXPECT_EQ(mwl, (NightPortions{18.0 / 60, 17.0 / 60}));
}

TEST(HighLatitudeRule, RecommendedBySignedLatitude)
{
    struct Row {
        double latitude;
        HighLatitudeRule expected;
    };
    // 48 is the threshold: 48.0 itself keeps middleOfTheNight and anything above it gets
    // seventhOfTheNight. The sign is kept, so southern latitudes, even -89, stay with
    // middleOfTheNight.
    const Row rows[] = {
        {48.0, HighLatitudeRule::middleOfTheNight},   {48.0001, HighLatitudeRule::seventhOfTheNight},
        {48.5, HighLatitudeRule::seventhOfTheNight},  {-60, HighLatitudeRule::middleOfTheNight},
        {-89, HighLatitudeRule::middleOfTheNight},    {0, HighLatitudeRule::middleOfTheNight},
        {89, HighLatitudeRule::seventhOfTheNight},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(recommendedHighLatitudeRule({row.latitude, 0}), row.expected) << row.latitude;
    }
}
