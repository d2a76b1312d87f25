/*
 * Checks ZoneRulesTimeZone, an ICU BasicTimeZone built from rules read from the system zoneinfo,
 * against ICU's own zone of the same name. zones() builds both for a name and returns them as a
 * Pair. The parameterised test walks every transition from 2000 to 2020 and compares next and
 * previous transitions, offsets for UTC and local input, offsets under each pair of local-time
 * options, the older field-based offset and daylight state, at points around each transition and
 * at random instants. A second test checks that the zone lists its rules, projects summer time
 * past its listed transitions, and compares by rules.
 */
#include "core/ZoneRulesTimeZone.h"

#include "platform/timezones/CivilDays.h"
#include "platform/timezones/SystemZoneInfo.h"

#include <gtest/gtest.h>

#include <unicode/tztrans.h>

#include <memory>
#include <random>

namespace zelmor {
namespace {

// 2000-01-01 to 2020-01-01: years whose rules ICU's built-in copy and the system's tzdata share
// for these zones, so ICU's own zone is the reference for how an ICU zone must answer.
constexpr double from = 946684800000.0;
// Both bounds are ICU UDate values in milliseconds.
constexpr double to = 1577836800000.0;

struct Pair {
    // The zone under test, reading rules from the system zoneinfo.
    std::unique_ptr<icu::BasicTimeZone> ours;
    // ICU's own zone; null when ICU's zone for the name is not a BasicTimeZone, which the test
    // asserts against.
    std::unique_ptr<icu::BasicTimeZone> icus;
};

Pair zones(const char* name)
{
    // value() is unchecked, so the name must exist in the system zoneinfo; the rules are shared
    // with the zone that uses them.
    auto rules = std::make_shared<const ZoneRules>(SystemZoneInfo().rules(name).value());
    std::unique_ptr<icu::TimeZone> icu(icu::TimeZone::createTimeZone(name));
    return {std::make_unique<ZoneRulesTimeZone>(icu::UnicodeString(name), rules),
            std::unique_ptr<icu::BasicTimeZone>(dynamic_cast<icu::BasicTimeZone*>(icu.release()))};
}

class ZoneRulesTimeZoneTest : public testing::TestWithParam<const char*> {};

TEST_P(ZoneRulesTimeZoneTest, AnswersAsICUsOwnZoneWhereTheRulesAgree)
{
    const Pair zone = zones(GetParam());
    ASSERT_TRUE(zone.icus);
    // A fixed seed makes the random instants the same on every run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anyInstant(from, to);
    std::vector<double> instants;
    // Every transition of the years, a second and an hour around it, and instants at random.
    icu::TimeZoneTransition transition;
    // Each pass starts from the last transition found and stops at the first transition at or
    // after the 2020 bound.
    for (double base = from; zone.icus->getNextTransition(base, false, transition) && transition.getTime() < to;
         base = transition.getTime()) {
        icu::TimeZoneTransition ours;
        ASSERT_TRUE(zone.ours->getNextTransition(base, false, ours));
        EXPECT_EQ(ours.getTime(), transition.getTime());
        // Only the total offset after the transition is compared, not how it splits into raw
        // offset and savings.
        EXPECT_EQ(ours.getTo()->getRawOffset() + ours.getTo()->getDSTSavings(),
                  transition.getTo()->getRawOffset() + transition.getTo()->getDSTSavings());
        // An inclusive search from the transition's own time must return that same transition.
        ASSERT_TRUE(zone.ours->getPreviousTransition(transition.getTime(), true, ours));
        EXPECT_EQ(ours.getTime(), transition.getTime());
        // Shifts in milliseconds: an hour, a second and a millisecond either side, and the
        // transition itself.
        for (const double shift : {-3600000.0, -1000.0, -1.0, 0.0, 1.0, 1000.0, 3600000.0})
            instants.push_back(transition.getTime() + shift);
    }
    for (int i = 0; i < 2000; ++i)
        instants.push_back(std::floor(anyInstant(random)));

    // All six options are tried for both the nonexistent and the repeated local time, 36 pairs per
    // instant.
    const UTimeZoneLocalOption options[] = {UCAL_TZ_LOCAL_FORMER,          UCAL_TZ_LOCAL_LATTER,
                                            UCAL_TZ_LOCAL_STANDARD_FORMER, UCAL_TZ_LOCAL_STANDARD_LATTER,
                                            UCAL_TZ_LOCAL_DAYLIGHT_FORMER, UCAL_TZ_LOCAL_DAYLIGHT_LATTER};
    for (const double instant : instants) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, dst = 0, icuRaw = 0, icuDst = 0;
        // The instant is read first as UTC, then as local wall time.
        for (const UBool local : {false, true}) {
            zone.ours->getOffset(instant, local, raw, dst, status);
            zone.icus->getOffset(instant, local, icuRaw, icuDst, status);
            EXPECT_EQ(raw + dst, icuRaw + icuDst) << GetParam() << " " << instant << " local " << local;
            // Whether daylight time is in effect must agree even where the split of the total
            // differs.
            EXPECT_EQ(dst != 0, icuDst != 0) << GetParam() << " " << instant;
        }
        for (const auto nonExisting : options) {
            for (const auto duplicated : options) {
                zone.ours->getOffsetFromLocal(instant, nonExisting, duplicated, raw, dst, status);
                zone.icus->getOffsetFromLocal(instant, nonExisting, duplicated, icuRaw, icuDst, status);
                EXPECT_EQ(raw + dst, icuRaw + icuDst) << GetParam() << " " << instant << " " << nonExisting << "/"
                                                      << duplicated;
            }
        }
        // The field form ICU's older code uses: local wall time of a day.
        const double day = std::floor(instant / 86400000.0);
        const auto millis = static_cast<int32_t>(instant - day * 86400000.0);
        const CivilDate date = civilFromDays(static_cast<std::int64_t>(day));
        const auto year = static_cast<int32_t>(date.year);
        // Shifted by one to ICU's 1-based day-of-week numbering.
        const auto dayOfWeek = static_cast<uint8_t>(weekdayOf(static_cast<std::int64_t>(day)) + 1);
        // Era 1 with a 0-based month, as this ICU overload takes them.
        EXPECT_EQ(zone.ours->getOffset(1, year, date.month - 1, date.day, dayOfWeek, millis, status),
                  zone.icus->getOffset(1, year, date.month - 1, date.day, dayOfWeek, millis, status))
            << GetParam() << " " << instant;
        EXPECT_EQ(zone.ours->inDaylightTime(instant, status), zone.icus->inDaylightTime(instant, status));
        // status is checked once after all calls for the instant, so any failing call above trips
        // this assertion.
        ASSERT_TRUE(U_SUCCESS(status));
    }
}

// Includes southern-hemisphere zones and offsets that are not whole hours.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneRulesTimeZoneTest,
                         testing::Values("Europe/Paris", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                                         "America/Santiago", "Asia/Tehran"));

TEST(ZoneRulesTimeZoneTest, ListsItsTransitionsAsRulesAndComparesByRules)
{
    const Pair paris = zones("Europe/Paris");
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = paris.ours->countTransitionRules(status);
    ASSERT_GT(count, 1);
    std::vector<const icu::TimeZoneRule*> rules(static_cast<std::size_t>(count));
    const icu::InitialTimeZoneRule* initial = nullptr;
    int32_t filled = count;
    paris.ours->getTimeZoneRules(initial, rules.data(), filled, status);
    ASSERT_TRUE(U_SUCCESS(status) && initial);
    EXPECT_EQ(filled, count);
    // Summer time of 2040, past the listed transitions, starts where the rules say.
    UDate start = 0;
    bool found = false;
    for (const icu::TimeZoneRule* rule : rules)
        found = found || (rule->getDSTSavings() == 3600000 &&
                          rule->getNextStart(2215814400000.0 /* 2040-03-20 */, 3600000, 0, false, start));
    EXPECT_TRUE(found);
    EXPECT_EQ(start, 2216250000000.0);  // 2040-03-25T01:00:00Z

    const std::unique_ptr<icu::TimeZone> copy(paris.ours->clone());
    EXPECT_TRUE(*copy == *paris.ours);
    EXPECT_TRUE(copy->hasSameRules(*paris.ours));
    // Berlin's rules read from the system zoneinfo must differ from Paris's.
    EXPECT_FALSE(paris.ours->hasSameRules(*zones("Europe/Berlin").ours));
    // Equality needs more than equal rules, since ours and ICU's zone for the same name compare
    // unequal.
    EXPECT_FALSE(*paris.ours == *paris.icus);
}

}  // namespace
}  // namespace zelmor
