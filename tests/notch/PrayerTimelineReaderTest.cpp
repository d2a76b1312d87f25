#include "notch/PrayerTimelineReader.h"

#include "NotchModelFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <set>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

class TimelineReaderTest : public NotchModelTest {
protected:
    explicit TimelineReaderTest(double start = march7(0, 0, 30)) : NotchModelTest(start) {}

    void startReading()
    {
        reader = std::make_unique<PrayerTimelineReader>(*model, executor, executor, [this](const PrayerTimelineValues& v) {
            snapshots.push_back(v);
        });
    }

    std::vector<double> nows() const
    {
        std::vector<double> result;
        for (const auto& snapshot : snapshots)
            result.push_back(snapshot.now);
        return result;
    }

    std::vector<PrayerTimelineValues> snapshots;
    std::unique_ptr<PrayerTimelineReader> reader;
};

// A whole day on the manual executor. The sticky reminders come from requests at their moments,
// as the announce scheduler sends them; the reader wakes at minute boundaries and prayer times,
// and every second only inside the sticky windows.
TEST_F(TimelineReaderTest, VirtualDay)
{
    makeRefreshedModel();
    startReading();
    const double start = executor.now();
    const double end = at(berlin, 8, 0, 0, 30);
    std::vector<double> prayerTimes;
    for (const PrayerInfo& prayer : model->schedule.get()->prayers)
        prayerTimes.push_back(prayer.time);

    for (const PrayerInfo& prayer : model->schedule.get()->prayers) {
        if (prayer.id == Kind::sunrise)
            continue;
        executor.advance(prayer.time - 300 - executor.now());
        model->send(VM::PrayerAnnounceRequested{prayer.id, PrayerAnnouncementFlavor::stickyReminder()});
        executor.runUntilIdle();
        ASSERT_TRUE(model->hasActiveStickyReminder()) << rawValue(prayer.id);
    }
    executor.advance(end - executor.now());

    // What the entries should be, worked out on their own.
    std::set<double> expected{start};
    for (double minute = std::ceil(start / 60) * 60; minute <= end; minute += 60)
        expected.insert(minute);
    for (std::size_t i = 0; i < prayerTimes.size(); ++i) {
        expected.insert(prayerTimes[i]);
        if (allPrayerKinds[i] == Kind::sunrise)
            continue;
        for (int second = 0; second < 300; ++second)
            expected.insert(prayerTimes[i] - 300 + second);
    }
    const std::vector<double> seen = nows();
    EXPECT_EQ(std::set<double>(seen.begin(), seen.end()), expected);
    // A moment is shown again only where the schedule was made anew (a reminder's start and end).
    EXPECT_LE(seen.size(), expected.size() + 10);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TimelineReaderTest, SnapshotsCarryTheSchedules)
{
    makeRefreshedModel();
    startReading();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0], PrayerTimelineValues(model->schedule.get(), model->nextSchedule.get(), march7(0, 0, 30)));
    EXPECT_EQ(snapshots[0].countdownText(), "4h 59m");
}

// While the clock is shifted: every second, and each snapshot's "now" is the virtual time.
TEST_F(TimelineReaderTest, ShiftedClockReadsVirtualTimeEverySecond)
{
    makeRefreshedModel();
    startReading();
    clock.advance(3600);
    executor.runUntilIdle();
    snapshots.clear();
    executor.advance(3);
    const double virtualNow = clock.now();
    EXPECT_THAT(nows(), ElementsAre(virtualNow - 2, virtualNow - 1, virtualNow));
    clock.reset();
    executor.runUntilIdle();
    snapshots.clear();
    executor.advance(60);
    EXPECT_EQ(snapshots.size(), 1u);  // back to minute boundaries
}

// After a suspend the timer fires long after its entry: it starts again at the current time.
TEST_F(TimelineReaderTest, LateTimerStartsAgainAtTheCurrentTime)
{
    makeRefreshedModel();
    startReading();
    snapshots.clear();
    const double suspendedAt = executor.now();
    executor.setWallTime(suspendedAt + 600.5);  // ten minutes asleep: monotonic time stood still
    executor.advance(30);                      // the timer of the next minute boundary fires
    const double now = executor.now();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].now, now);
    executor.advance(60);
    EXPECT_THAT(nows(), ElementsAre(now, std::ceil(now / 60) * 60));
}

// The wall clock set back an hour, unannounced: the timer of the next minute fires an hour before
// its entry, which is not shown; the countdown goes on from the current time.
TEST_F(TimelineReaderTest, EarlyTimerStartsAgainAtTheCurrentTime)
{
    makeRefreshedModel();
    startReading();
    snapshots.clear();
    executor.setWallTime(executor.now() - 3600);
    executor.advance(30);
    const double now = executor.now();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].now, now);
    executor.advance(60);
    EXPECT_THAT(nows(), ElementsAre(now, now + 60));
}

// A move of the wall clock reaches the reader through the clock's change counter: it reads at once.
TEST_F(TimelineReaderTest, AMovedClockIsReadAgainAtOnce)
{
    makeRefreshedModel();
    startReading();
    for (double by : {-3600.0, 3 * 3600.0}) {
        snapshots.clear();
        executor.setWallTime(executor.now() + by);
        clock.realClockMoved();
        executor.runUntilIdle();
        EXPECT_THAT(nows(), AllOf(Not(IsEmpty()), Each(executor.now())));
    }
}

TEST_F(TimelineReaderTest, NewSchedulesStartANewTimelineAtOnce)
{
    makeModel();
    startReading();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].countdownText(), "--:--");
    send(VM::RefreshPrayerTimes{});  // writes schedules and zone: one new start
    EXPECT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[1].nextPrayer->id, Kind::fajr);
}

TEST_F(TimelineReaderTest, StopsWithTheReader)
{
    makeRefreshedModel();
    startReading();
    reader.reset();
    snapshots.clear();
    executor.advance(3600);
    send(VM::RefreshPrayerTimes{});
    EXPECT_TRUE(snapshots.empty());
}

}  // namespace
}  // namespace zelmor
