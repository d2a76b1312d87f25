/*
 * Checks the two pure parts of the prayer timeline: PrayerTimelineSchedule::entries yields the
 * moments a timeline must show, and PrayerTimelineValues picks the current, shown, highlighted and
 * next prayer for one moment. Entry tests move prayers to a few seconds from 12:00 UTC on day 7
 * and read the first entries as offsets from noon. Value tests compare each field against a table
 * built on the fixed UTC days 7 and 8.
 */
#include "notch/PrayerTimelineSchedule.h"
#include "notch/PrayerTimelineValues.h"

#include "NotchTestDays.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zelmor {
namespace {

using namespace notchtest;

const TimeZone utc = TimeZone::utc();

// The first `count` entries, as offsets from `origin`.
std::vector<double> entryOffsets(const PrayerTimelineSchedule& schedule, double start, double origin, int count)
{
    // The entry source keeps its position: each next() returns the moment after the one before, so
    // `count` calls give the first `count` entries from `start` on.
    auto entries = schedule.entries(start);
    std::vector<double> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(entries.next() - origin);
    return offsets;
}

// Today with one prayer moved to `prayerOffset` seconds after 12:00 and the others far away.
PrayerTimelineSchedule noonWithPrayersAt(std::vector<double> prayerOffsets)
{
    // The six prayers sit between 1:00 and 23:00, each at least eight hours from noon, and only
    // the first prayerOffsets.size() are moved, so at most six offsets fit and the unmoved prayers
    // never reach the few entries read.
    const double noon = at(utc, 7, 12, 0);
    DailyPrayerSchedule today = day(utc, 7, {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {22, 0}, {23, 0}}});
    for (std::size_t i = 0; i < prayerOffsets.size(); ++i)
        today.prayers[i].time = noon + prayerOffsets[i];
    return PrayerTimelineSchedule{.schedule = today, .nextSchedule = std::nullopt, .timeZone = utc};
}

struct EntryCase {
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    std::vector<double> prayerOffsets;  // after 12:00:00
    double start;                       // after 12:00:00
    std::vector<double> entries;        // after 12:00:00
};

class TimelineEntriesTest : public testing::TestWithParam<EntryCase> {};

TEST_P(TimelineEntriesTest, MinuteBoundariesAndPrayerTimes)
{
    const EntryCase& c = GetParam();
    const double noon = at(utc, 7, 12, 0);
    const auto schedule = noonWithPrayersAt(c.prayerOffsets);
    // Offsets from an epoch date carry its rounding.
    EXPECT_THAT(entryOffsets(schedule, noon + c.start, noon, static_cast<int>(c.entries.size())),
                testing::Pointwise(testing::DoubleNear(1e-6), c.entries));
}

// The rows fix the merge rule. A prayer no more than half a second after the previous entry adds
// nothing: 0.5 after the start is dropped and 0.6 kept, and 30.3 after a prayer at 30 is dropped
// while 30.6 is kept. A prayer on a boundary gives one entry, prayers at or before the start give
// none, and an unaligned start is itself the first entry.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineEntriesTest,
    testing::Values(EntryCase{"OnABoundary", {}, 0, {0, 60, 120}},
                    EntryCase{"UnalignedStart", {}, 12.25, {12.25, 60, 120}},
                    EntryCase{"PrayerOnABoundary", {60}, 0, {0, 60, 120}},
                    EntryCase{"PrayerInsideAMinute", {30}, 0, {0, 30, 60}},
                    EntryCase{"PrayersPointThreeApart", {30, 30.3}, 0, {0, 30, 60}},
                    EntryCase{"PrayersPointSixApart", {30, 30.6}, 0, {0, 30, 30.6, 60}},
                    EntryCase{"PrayerHalfASecondAfterTheEntry", {0.5}, 0, {0, 60}},
                    EntryCase{"PrayerJustOverHalfASecondAfter", {0.6}, 0, {0, 0.6, 60}},
                    EntryCase{"PrayersAtOrBeforeTheStart", {-30, 0}, 0, {0, 60, 120}}),
    [](const auto& info) { return info.param.name; });

// From 12:00:42.5 with no schedule, the entries are the start and then each minute: 42.5, 60, 120,
// 180.
TEST(PrayerTimelineScheduleTest, WithoutSchedulesOnlyMinuteBoundaries)
{
    const double start = at(utc, 7, 12, 0, 42.5);
    PrayerTimelineSchedule schedule;
    schedule.timeZone = utc;
    EXPECT_EQ(entryOffsets(schedule, start, at(utc, 7, 12, 0), 4), (std::vector<double>{42.5, 60, 120, 180}));
}

TEST(PrayerTimelineScheduleTest, TomorrowsPrayersAreEntriesAndThenOnlyBoundaries)
{
    // Isha of day 8 at 19:30 lies on a minute boundary and so yields one entry at 0. Starting 90.5
    // s earlier gives the start, the boundary 60 s before, Isha, and after that only boundaries.
    PrayerTimelineSchedule schedule{.schedule = day(utc, 7), .nextSchedule = day(utc, 8), .timeZone = utc};
    const double lastIsha = at(utc, 8, 19, 30);
    const double start = lastIsha - 90.5;
    auto entries = schedule.entries(start);
    std::vector<double> dates;
    for (int i = 0; i < 5; ++i)
        dates.push_back(entries.next() - lastIsha);
    EXPECT_EQ(dates, (std::vector<double>{-90.5, -60, 0, 60, 120}));
}

TEST(PrayerTimelineScheduleTest, PerSecondWhileShiftedOrSticky)
{
    // Each of the three combinations, either flag or both, must switch to one-second steps counted
    // from the start; the case with neither flag is the minute case above.
    const double start = at(utc, 7, 15, 29, 58.7);
    for (const auto& [isVirtual, isSticky] : {std::pair{true, false}, {false, true}, {true, true}}) {
        const PrayerTimelineSchedule schedule{.schedule = day(utc, 7), .nextSchedule = std::nullopt, .timeZone = utc,
                                              .isVirtual = isVirtual, .isStickyReminder = isSticky};
        // Asr at 15:30:00 gets no entry of its own; the steps are not aligned to whole seconds.
        EXPECT_EQ(entryOffsets(schedule, start, start, 4), (std::vector<double>{0, 1, 2, 3}));
    }
}

// A zone whose offset is not whole minutes: its boundaries fall on its own minutes.
TEST(PrayerTimelineScheduleTest, MinuteBoundariesOfTheZone)
{
    const TimeZone monrovia = TimeZone::named("Africa/Monrovia").value();  // -0:44:30 until 1972
    // Local 10:00:10 is 10:44:40 UTC. The next local minute is 50 s away, while the next UTC
    // minute would be only 20 s away, so 50 and 110 show that the zone's own minutes are used.
    const double start = Calendar::gregorian(monrovia).date({1960, 6, 1, 10, 0, 10}).value();
    PrayerTimelineSchedule schedule;
    schedule.timeZone = monrovia;
    EXPECT_EQ(entryOffsets(schedule, start, start, 3), (std::vector<double>{0, 50, 110}));
}

struct SnapshotCase {
    friend void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.name; }

    const char* name;
    bool hasToday;
    bool hasTomorrow;
    double now;
    std::optional<PrayerInfo> current;
    std::optional<Kind> displayCurrent;
    std::optional<PrayerInfo> next;
};

const DailyPrayerSchedule today = day(utc, 7);
const DailyPrayerSchedule tomorrow = day(utc, 8);
// Indexes by the kind's numeric value, so it relies on day 7 listing all six kinds, sunrise
// included, in Kind order.
const PrayerInfo& todays(Kind kind) { return today.prayers[static_cast<std::size_t>(kind)]; }

class TimelineSnapshotTest : public testing::TestWithParam<SnapshotCase> {};

TEST_P(TimelineSnapshotTest, CurrentAndNextPrayer)
{
    const SnapshotCase& c = GetParam();
    const PrayerTimelineValues values(c.hasToday ? std::optional(today) : std::nullopt,
                                      c.hasTomorrow ? std::optional(tomorrow) : std::nullopt, c.now);
    EXPECT_EQ(values.now, c.now);
    EXPECT_EQ(values.prayers, c.hasToday ? today.prayers : std::vector<PrayerInfo>{});
    EXPECT_EQ(values.currentPrayer, c.current);
    EXPECT_EQ(values.displayCurrentKind, c.displayCurrent);
    EXPECT_EQ(values.nextPrayer, c.next);
}

// Before Fajr nothing is current, yet Isha is the kind shown. A moment equal to a prayer's time
// already counts as that prayer. After Isha the next prayer is tomorrow's first, or none without
// tomorrow. With only tomorrow, nothing is current or shown.
INSTANTIATE_TEST_SUITE_P(
    Table, TimelineSnapshotTest,
    testing::Values(
        SnapshotCase{"BeforeFajr", true, true, at(utc, 7, 4, 0), std::nullopt, Kind::isha, todays(Kind::fajr)},
        SnapshotCase{"BetweenFajrAndSunrise", true, true, at(utc, 7, 6, 0), todays(Kind::fajr), Kind::fajr,
                     todays(Kind::sunrise)},
        SnapshotCase{"AfterIsha", true, true, at(utc, 7, 21, 0), todays(Kind::isha), Kind::isha, tomorrow.prayers[0]},
        SnapshotCase{"AfterIshaWithoutTomorrow", true, false, at(utc, 7, 21, 0), todays(Kind::isha), Kind::isha,
                     std::nullopt},
        SnapshotCase{"ExactlyAtAsr", true, true, todays(Kind::asr).time, todays(Kind::asr), Kind::asr,
                     todays(Kind::maghrib)},
        SnapshotCase{"OnlyTomorrow", false, true, at(utc, 7, 21, 0), std::nullopt, std::nullopt,
                     tomorrow.prayers[0]},
        SnapshotCase{"NoSchedules", false, false, at(utc, 7, 21, 0), std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The highlight differs from the shown kind. Sunrise stays highlighted only until halfway to
// Dhuhr: one second before the midpoint yes, at the midpoint no. Asr is highlighted at 16:00, and
// before Fajr nothing is, where the shown kind would be Isha.
TEST(PrayerTimelineValuesTest, HighlightedKind)
{
    const double sunrise = todays(Kind::sunrise).time;
    const double midpoint = sunrise + (todays(Kind::dhuhr).time - sunrise) * 0.5;
    EXPECT_EQ(PrayerTimelineValues(today, tomorrow, sunrise + 60).highlightedKind(), Kind::sunrise);
    EXPECT_EQ(PrayerTimelineValues(today, tomorrow, midpoint).highlightedKind(), std::nullopt);
    EXPECT_EQ(PrayerTimelineValues(today, tomorrow, midpoint - 1).highlightedKind(), Kind::sunrise);
    EXPECT_EQ(PrayerTimelineValues(today, tomorrow, at(utc, 7, 16, 0)).highlightedKind(), Kind::asr);
    EXPECT_EQ(PrayerTimelineValues(today, tomorrow, at(utc, 7, 4, 0)).highlightedKind(), std::nullopt);

    // With Dhuhr removed there is no midpoint to end the sunrise highlight, so at 13:00 sunrise is
    // still highlighted.
    DailyPrayerSchedule withoutDhuhr = today;
    std::erase_if(withoutDhuhr.prayers, [](const PrayerInfo& p) { return p.id == Kind::dhuhr; });
    EXPECT_EQ(PrayerTimelineValues(withoutDhuhr, tomorrow, at(utc, 7, 13, 0)).highlightedKind(), Kind::sunrise);
}

}  // namespace
}  // namespace zelmor
