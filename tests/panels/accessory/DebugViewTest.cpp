/*
 * Exercises DebugView, which reads and drives a virtual clock over a refreshed notch model. It
 * formats durations and the offset from real time, and it exposes fixed tables of jumps and rates.
 * It runs a once-a-second timeline on the executor and jumps the clock to one second before the
 * next reminder moment. The fixture's clock and manual executor only move when a test advances
 * them, so every expectation is exact. Jump cases are a table of start and landing times; a case
 * without tomorrow's schedule expects the clock not to move.
 */
#include "panels/accessory/DebugView.h"

#include "notch/NotchModelFixture.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::ElementsAre;
using testing::HasSubstr;

// Fractions are dropped, never rounded: 59.9 gives 59s, and 3719.5 gives 1h plus 119.5 s, which
// shows as 1h 1m because the leftover seconds are not shown. Hours do not roll into days, so 90000
// gives 25h, and a zero minute part is left out.
TEST(DebugDurationText, TruncatesTowardZero)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0s"},      {0.99, "0s"},     {59.9, "59s"},       {60, "1m"},          {3599.9, "59m"},
        {3600, "1h"},   {3660, "1h 1m"},  {3719.5, "1h 1m"},   {90000, "25h"},      {90060, "25h 1m"},
        {1e30, "2500000000000000h"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DebugView::durationText(seconds), text) << seconds;
}

TEST(DebugViewButtons, JumpsAndRates)
{
    std::vector<std::string> jumps;
    for (const auto& jump : DebugView::jumps())
        jumps.push_back(std::string(jump.title) + "=" + std::to_string(static_cast<int>(jump.seconds)));
    // The titles map to signed offsets in seconds: one minute, one hour and one day, each back and
    // forward.
    EXPECT_THAT(jumps, ElementsAre("-1m=-60", "+1m=60", "-1h=-3600", "+1h=3600", "-1d=-86400", "+1d=86400"));
    std::vector<std::string> labels;
    for (const auto& rate : DebugView::rates())
        labels.push_back(rate.label);
    EXPECT_THAT(labels, ElementsAre("Paused", "1\u00d7", "5\u00d7", "30\u00d7", "120\u00d7"));
}

class DebugViewTest : public NotchModelTest {
protected:
    DebugViewTest() { makeRefreshedModel(); }

    // The fixture's one executor is passed for both executor parameters.
    DebugView makeView() { return DebugView(*model, clock, executor, executor); }

    // The clock's virtual time on 7 March (the fixture's real time is 15:00).
    void travelTo(double date) { clock.jump(date); }
};

TEST_F(DebugViewTest, OffsetFromRealTime)
{
    const DebugView view = makeView();
    // An offset under one second still counts as matching: 0.9 s ahead shows no offset.
    EXPECT_EQ(view.offsetDescription(), "Virtual time matches real time");
    clock.advance(0.9);
    EXPECT_EQ(view.offsetDescription(), "Virtual time matches real time");
    clock.advance(3600 - 0.9);
    EXPECT_EQ(view.offsetDescription(), "1h ahead of real time");
    // The total moves from +3600 to -7260 s, which is 2h 1m behind.
    clock.advance(-3600 - 7260);
    EXPECT_EQ(view.offsetDescription(), "2h 1m behind of real time");
}

TEST_F(DebugViewTest, ResetReturnsToRealTimeAtTheNormalRate)
{
    const DebugView view = makeView();
    clock.advance(86400);
    clock.setRate(DebugView::rates()[2]);
    EXPECT_EQ(view.currentRateText(), "Current rate: 5\u00d7");
    clock.reset();
    EXPECT_EQ(view.offsetDescription(), "Virtual time matches real time");
    EXPECT_EQ(view.currentRateText(), "Current rate: 1\u00d7");
}

// While paused, virtual time stands still and real time moves on, so the offset grows by one
// second per tick. The first tick comes at 1 s: nothing after 0.5 s, then three ticks by 3 s.
TEST_F(DebugViewTest, PausedTimelineCountsTheOffsetOnceASecond)
{
    DebugView view = makeView();
    clock.setRate(DebugView::rates()[0]);
    std::vector<std::string> offsets;
    std::vector<std::string> virtualNows;
    view.startTimeline([&] {
        offsets.push_back(view.offsetDescription());
        virtualNows.push_back(view.virtualNowText("en_US"));
    });
    executor.advance(0.5);
    EXPECT_TRUE(offsets.empty());
    executor.advance(2.5);
    EXPECT_THAT(offsets, ElementsAre("1s behind of real time", "2s behind of real time", "3s behind of real time"));
    ASSERT_EQ(virtualNows.size(), 3u);
    EXPECT_THAT(virtualNows[0], HasSubstr("Mar 7, 2025"));
    EXPECT_THAT(virtualNows[0], HasSubstr("3:00:00"));
    // Virtual time is frozen, so the third reading equals the first.
    EXPECT_EQ(virtualNows[2], virtualNows[0]);

    view.stopTimeline();
    EXPECT_FALSE(view.isTimelineRunning());
    // After stopping, further real time adds no ticks.
    executor.advance(5);
    EXPECT_EQ(offsets.size(), 3u);
}

// The view is destroyed at the end of the inner scope, and its timeline must stop with it, so only
// the tick at 1 s is counted.
TEST_F(DebugViewTest, ATimelineEndsWithItsView)
{
    int ticks = 0;
    {
        DebugView view = makeView();
        view.startTimeline([&] { ++ticks; });
        executor.advance(1);
    }
    executor.advance(5);
    EXPECT_EQ(ticks, 1);
}

TEST_F(DebugViewTest, VirtualNowIsWrittenInTheLocationsZone)
{
    const DebugView view = makeView();
    EXPECT_EQ(model->timeZone.get(), berlin);
    // The text is written in the model's Berlin zone, so the fixture's 15:00 appears.
    EXPECT_THAT(view.virtualNowText("en_US"), HasSubstr("3:00:00"));
}

// An absent landing time means the clock must stay where it started. withoutTomorrow makes the
// prayer source fail for the next day, leaving nothing ahead after the last moment.
struct JumpCase {
    const char* name;
    double from;
    bool sticky;
    std::optional<double> to;
    bool withoutTomorrow = false;
};

class DebugJumpTest : public NotchModelTest, public testing::WithParamInterface<JumpCase> {};

// The landing is the moment minus one second. From 17:30 the next reminder is at 17:35, so the
// clock lands at 17:34:59; the sticky reminder is at 17:55, so it lands at 17:54:59.
TEST_P(DebugJumpTest, LandsOneSecondBeforeTheFirstMomentAhead)
{
    const JumpCase& c = GetParam();
    if (c.withoutTomorrow)
        prayers.failingDayOfMonth = 8;
    makeRefreshedModel();
    DebugView view(*model, clock, executor, executor);
    clock.jump(c.from);
    if (c.sticky)
        view.jumpBeforeStickyReminder();
    else
        view.jumpBeforeNextReminder();
    EXPECT_DOUBLE_EQ(clock.now(), c.to.value_or(c.from));
}

double march8(int hour, int minute, double second = 0)
{
    return at(berlin, 8, hour, minute, second);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebugJumpTest,
    testing::Values(
        JumpCase{"HalfAnHourBeforeMaghrib", march7(17, 30), false, march7(17, 34, 59)},
        JumpCase{"MaghribMomentPassed", march7(17, 40), false, march7(19, 14, 59)},
        JumpCase{"AfterIshaMomentToTomorrowsFajr", march7(19, 20), false, march8(4, 44, 59)},
        JumpCase{"AfterIshaWithoutTomorrow", march7(19, 20), false, std::nullopt, true},
        JumpCase{"SunriseIsSkipped", march7(5, 30), false, march7(12, 0, -1)},
        JumpCase{"OnTheMomentItselfMovesOn", march7(17, 35), false, march7(19, 14, 59)},
        JumpCase{"StickyMaghribHasNoExtraLead", march7(17, 30), true, march7(17, 54, 59)},
        JumpCase{"StickyAfterIsha", march7(19, 26), true, march8(4, 54, 59)}),
    [](const testing::TestParamInfo<JumpCase>& info) { return info.param.name; });

// A landing one second before the moment leaves that moment ahead, so a second jump lands in the
// same place. Once two more seconds have passed, 17:35 is behind and the jump moves on to
// 19:14:59.
TEST_F(DebugViewTest, RepeatedJumpLandsAgainUntilTheMomentHasPassed)
{
    DebugView view = makeView();
    travelTo(march7(17, 30));
    view.jumpBeforeNextReminder();
    EXPECT_DOUBLE_EQ(clock.now(), march7(17, 34, 59));
    view.jumpBeforeNextReminder();
    EXPECT_DOUBLE_EQ(clock.now(), march7(17, 34, 59));
    executor.advance(2);
    view.jumpBeforeNextReminder();
    EXPECT_DOUBLE_EQ(clock.now(), march7(19, 14, 59));
}

TEST_F(DebugViewTest, NoScheduleNoJump)
{
    // Without a refresh the model has no schedules, so neither kind of jump may move the clock.
    model.reset();
    makeModel();  // not refreshed: no schedules
    DebugView view = makeView();
    const double before = clock.now();
    view.jumpBeforeNextReminder();
    view.jumpBeforeStickyReminder();
    EXPECT_EQ(clock.now(), before);
}

}  // namespace
}  // namespace zelmor
