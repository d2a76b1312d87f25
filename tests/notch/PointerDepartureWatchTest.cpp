/*
 * Tests PointerDepartureWatch, which judges from motion reports whether the pointer is leaving the
 * region its window sees, and calls back once when the reports then fall silent. Each Sight gives
 * that region and the desktop's screens. The fixture feeds reports one report period apart on a
 * ManualExecutor, so time moves only when a test advances it. The table pairs motions that stop on
 * the pill with ones that carry the pointer into the bar, the screen above or past the sides.
 * Further tests cover timing, repeated or displaced reports, region changes, reset and
 * destruction.
 */
#include "async/ManualExecutor.h"
#include "notch/PointerDepartureWatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

constexpr double report = 0.008;  // a 125 Hz mouse
// Read from the watch, so these tests follow whatever silence it uses.
constexpr double silence = PointerDepartureWatch::silence;

const Rect screen{0, 0, 1280, 800};

// Where the pointer is seen, and the desktop's screens.
struct Sight {
    Rect seen;
    std::vector<Rect> desktop;
};
// The hovered pill's window below a 32 px top bar, less the part under the bar; without a bar; and
// without a bar on the lower of two stacked screens.
const Sight belowBar{{446, 32, 388, 98}, {screen}};
const Sight noBar{{446, 0, 388, 98}, {screen}};
const Sight belowAnotherScreen{{446, 0, 388, 98}, {{0, -800, 1280, 800}, screen}};
// The idle pill's window below the bar: its zone alone.
const Sight idle{{470, 32, 340, 44}, {screen}};

// The reports of a pointer that sets off at `start` and moves by each of `steps` in turn.
std::vector<Point> motion(Point start, const std::vector<Point>& steps)
{
    // Each point is the previous one plus the step. steady(start, step, n) therefore gives n + 1
    // reports: steady({640, 298}, {0, -6}, 41) ends at y 298 - 246 = 52, which is 20 px under the
    // 32 px bar.
    std::vector<Point> points{start};
    for (const Point& step : steps)
        points.push_back({points.back().x + step.x, points.back().y + step.y});
    return points;
}

std::vector<Point> steady(Point start, Point step, int count)
{
    return motion(start, std::vector<Point>(count, step));
}

struct PointerDepartureWatchTest : ::testing::Test {
    ManualExecutor executor;
    int departures = 0;
    PointerDepartureWatch watch{executor, [this] { ++departures; }};

    void see(const Sight& sight) { watch.setSeenRegion(sight.seen, sight.desktop); }

    // Reports each point one report apart, the first after a pause.
    void move(const std::vector<Point>& points)
    {
        // The leading second makes the first report follow a pause. The advance after each report
        // means one report period has passed since the last one when move returns.
        executor.advance(1);
        for (const Point& point : points) {
            watch.reportMotion(point);
            executor.advance(report);
        }
    }
};

TEST_F(PointerDepartureWatchTest, SilenceAfterAMotionCarryingThePointerOutIsADeparture)
{
    // Position alone does not decide. '6 px a report up into the bar' ends at 100 - 66 = 34, 2 px
    // under the bar, yet departs. The flick last seen 8 px under it goes from 118 by steps summing
    // -78 to 40. Motions just as fast that stop on the pill do not depart, and a lone report gives
    // no direction.
    const struct {
        const char* name;
        Sight sight;
        std::vector<Point> reports;
        bool departs;
    } cases[] = {
        // Resting on the pill.
        {"6 px a report up, stopping dead on the pill 20 px under the bar",
         belowBar,
         steady({640, 298}, {0, -6}, 41),
         false},
        {"6 px a report up, stopping dead 30 px under the bar", belowBar, steady({640, 302}, {0, -6}, 40), false},
        {"6 px a report up and right, stopping on the pill", belowBar, steady({402, 298}, {6, -6}, 41), false},
        {"steps shrinking from 20 to 10 px up, stopping on the pill",
         belowBar,
         motion({640, 217}, {{0, -20}, {0, -19}, {0, -18}, {0, -17}, {0, -16}, {0, -15}, {0, -14}, {0, -13},
                             {0, -12}, {0, -11}, {0, -10}}),
         false},
        {"a flick up speeding up to 50 px a report, stopping dead on the pill",
         belowBar,
         motion({640, 218}, {{0, -4}, {0, -6}, {0, -9}, {0, -13}, {0, -19}, {0, -27}, {0, -38}, {0, -50}}),
         false},
        {"6 px a report up, stopping dead 20 px under the screen above",
         belowAnotherScreen,
         steady({640, 266}, {0, -6}, 41),
         false},
        {"a flick up from rest, stopping dead 28 px under the bar",
         belowBar,
         {{640, 73}, {640, 70}, {640, 60}},
         false},
        {"a flick sideways speeding up to 50 px a report, stopping dead on the pill",
         belowBar,
         motion({534, 60}, {{4, 0}, {6, 0}, {9, 0}, {13, 0}, {19, 0}, {27, 0}, {38, 0}, {50, 0}}),
         false},
        {"10 px a report sideways, the last two moves reported as one, stopping on the pill",
         belowBar,
         motion({600, 60}, {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {20, 0}}),
         false},
        {"slow steps of 2 and 4 px up, stopping on the pill",
         belowBar,
         motion({640, 100}, {{0, -2}, {0, -4}, {0, -2}, {0, -4}, {0, -2}, {0, -4}, {0, -2}, {0, -4}, {0, -2},
                             {0, -4}, {0, -2}, {0, -4}, {0, -2}, {0, -4}, {0, -2}, {0, -4}}),
         false},
        {"slowing down to rest a few pixels below the bar",
         belowBar,
         {{640, 60}, {640, 52}, {640, 46}, {640, 42}, {640, 39}, {640, 37}, {640, 36}},
         false},
        {"slowing down to rest near the side",
         belowBar,
         {{770, 70}, {790, 70}, {800, 70}, {806, 70}, {810, 70}, {812, 70}, {813, 70}},
         false},
        {"a steady motion that stops on the pill",
         belowBar,
         {{600, 70}, {610, 70}, {620, 70}, {630, 70}, {640, 70}},
         false},
        {"pushed against the screen's top without a bar", noBar, {{640, 30}, {640, 20}, {640, 10}, {640, 0}, {640, 0}}, false},
        {"one report: an arrival tells no direction", belowBar, {{640, 33}}, false},
        // Gone.
        {"slowly up into the bar, a pixel a report",
         belowBar,
         {{640, 37}, {640, 36}, {640, 35}, {640, 34}, {640, 33}, {640, 32}},
         true},
        {"slowly up into the bar, each move reported twice",
         belowBar,
         {{640, 40}, {640, 40}, {640, 37}, {640, 37}, {640, 34}, {640, 34}},
         true},
        {"6 px a report up into the bar", belowBar, steady({640, 100}, {0, -6}, 11), true},
        {"up into the bar at a brisk pace", belowBar, {{640, 80}, {640, 70}, {640, 60}, {640, 50}, {640, 40}}, true},
        {"a flick up into the bar, last seen 8 px under it",
         belowBar,
         motion({640, 118}, {{0, -4}, {0, -6}, {0, -9}, {0, -13}, {0, -19}, {0, -27}}),
         true},
        {"a flick sideways from rest, over the margin",
         belowBar,
         {{640, 70}, {642, 70}, {648, 70}, {662, 70}, {692, 70}, {752, 70}},
         true},
        {"a flick down and to the left", belowBar, {{640, 70}, {630, 75}, {610, 85}, {570, 105}}, true},
        {"up into the screen above", belowAnotherScreen, {{640, 30}, {640, 20}, {640, 10}, {640, 0}}, true},
    };
    // Each case starts from a reset watch. It checks that the callback fired exactly when
    // isDeparting said so, and that the judgement is cleared afterwards. Advancing silence after
    // move puts the clock silence plus one report period past the last report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.reset();
        see(c.sight);
        departures = 0;
        move(c.reports);
        EXPECT_EQ(watch.isDeparting(), c.departs);
        executor.advance(silence);
        EXPECT_EQ(departures, c.departs ? 1 : 0);
        EXPECT_FALSE(watch.isDeparting());
    }
}

TEST_F(PointerDepartureWatchTest, TheDepartureComesAfterTheSilenceAndOnlyOnce)
{
    see(belowBar);
    move({{640, 50}, {640, 40}});
    // With the period move already spent, this leaves the clock 20 ms short of the silence since
    // the last report; the next 40 ms crosses it by 20 ms.
    executor.advance(silence - report - 0.02);
    EXPECT_TRUE(watch.isDeparting());
    EXPECT_EQ(departures, 0) << "not before the silence has lasted";
    executor.advance(0.04);
    EXPECT_EQ(departures, 1);

    // Shrinking the region after the departure must not raise a second one from the same motion.
    see(idle);  // the window shrinks after it
    executor.advance(1);
    EXPECT_EQ(departures, 1) << "that motion is over";
}

TEST_F(PointerDepartureWatchTest, AReportBeforeTheSilenceEndsSaysThePointerIsStillSeen)
{
    see(belowBar);
    move({{640, 50}, {640, 40}});
    ASSERT_TRUE(watch.isDeparting());
    executor.advance(0.1);
    // A report at the last point is taken as a duplicate and keeps the judgement; only a changed
    // position re-judges it.
    watch.reportMotion({640, 40});  // the same move again, through another device
    EXPECT_TRUE(watch.isDeparting()) << "no news";
    watch.reportMotion({640, 41});  // it stopped right there after all, and drifted back
    EXPECT_FALSE(watch.isDeparting());
    executor.advance(1);
    EXPECT_EQ(departures, 0);
}

TEST_F(PointerDepartureWatchTest, AfterADepartureTheNextReportIsAnArrival)
{
    see(belowBar);
    move({{640, 50}, {640, 40}});
    executor.advance(silence);
    ASSERT_EQ(departures, 1);

    // Back from the bar: the step from where it was last seen is no step.
    watch.reportMotion({640, 33});
    EXPECT_FALSE(watch.isDeparting());
    // move starts with a pause, and these reports head down, away from the bar.
    move({{640, 36}, {640, 40}, {640, 44}});
    executor.advance(1);
    EXPECT_EQ(departures, 1) << "moving down, well inside";
}

TEST_F(PointerDepartureWatchTest, AMotionSettingOffFromRestIsJudgedFromWhereThePointerRested)
{
    const struct {
        const char* name;
        Point rest;
        Point next;
        bool departs;
    } cases[] = {
        {"a flick up into the bar, one report on the way", {640, 50}, {640, 40}, true},
        {"a nudge up, resting on the pill", {640, 60}, {640, 58}, false},
        {"seen again far from there: an arrival", {640, 100}, {640, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.reset();
        see(belowBar);
        departures = 0;
        move({c.rest});
        // After two more seconds at rest, next is judged against the rest point. The cases expect
        // a 10 px move up toward the bar to depart and a 2 px nudge not to. A 60 px jump counts as
        // a fresh arrival.
        executor.advance(2);
        watch.reportMotion(c.next);
        EXPECT_EQ(watch.isDeparting(), c.departs);
        executor.advance(1);
        EXPECT_EQ(departures, c.departs ? 1 : 0);
    }
}

// Right after the window moved, XWayland may place a report by the window's new origin while the
// compositor still places the pointer by the old one.
TEST_F(PointerDepartureWatchTest, AReportOffByTheWindowsMoveIsTakenWhereTheMotionWent)
{
    // The first case's afterMove is {640, 70} shifted by grown. Either placement must read as the
    // motion going on, so the following {640, 69} reads as slowing to rest.
    const Point grown{-24, -24};  // the idle pill's window grew into the hovered one's
    const struct {
        const char* name;
        Point afterMove;
    } cases[] = {
        {"placed by the new origin", {616, 46}},
        {"placed right", {640, 70}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.reset();
        see(belowBar);
        move({{640, 75}, {640, 72}});
        watch.windowMoved(grown);
        watch.reportMotion(c.afterMove);
        watch.reportMotion(c.afterMove);  // through the second device
        executor.advance(report);
        watch.reportMotion({640, 69});
        EXPECT_FALSE(watch.isDeparting()) << "slowing down to rest on the pill";
        executor.advance(1);
        EXPECT_EQ(departures, 0);
    }

    // No reset: the watch keeps the last case's state, and move's leading pause starts a fresh
    // upward motion.
    move({{640, 60}, {640, 50}});
    watch.windowMoved(grown);
    watch.reportMotion({640, 40});
    EXPECT_TRUE(watch.isDeparting()) << "going on up into the bar, placed right";
}

TEST_F(PointerDepartureWatchTest, AMotionUnderWayIsJudgedAgainWhenTheRegionChanges)
{
    // The idle region spans y 32 to 76, so heading down to 72 nears its bottom edge; belowBar's
    // region reaches 130.
    see(idle);
    move({{640, 60}, {640, 66}, {640, 72}});  // toward the idle zone's bottom
    ASSERT_TRUE(watch.isDeparting());
    see(belowBar);  // the pill hovers: its window reaches lower
    EXPECT_FALSE(watch.isDeparting());
    see(idle);
    EXPECT_TRUE(watch.isDeparting());
    executor.advance(silence);
    EXPECT_EQ(departures, 1);
}

TEST_F(PointerDepartureWatchTest, AResetForgetsTheMotion)
{
    see(belowBar);
    move({{640, 50}, {640, 40}});
    watch.reset();  // a crossing told where the pointer is
    EXPECT_FALSE(watch.isDeparting());
    watch.reportMotion({640, 30});
    executor.advance(1);
    EXPECT_EQ(departures, 0) << "one report after a reset is an arrival";
}

TEST_F(PointerDepartureWatchTest, NothingRunsAfterTheWatchIsGone)
{
    auto gone = std::make_unique<PointerDepartureWatch>(executor, [this] { ++departures; });
    gone->setSeenRegion(belowBar.seen, belowBar.desktop);
    gone->reportMotion({640, 50});
    executor.advance(report);
    gone->reportMotion({640, 40});
    gone.reset();
    executor.advance(1);
    EXPECT_EQ(departures, 0);
    // Destroying the watch is expected to remove its pending timer from the executor, not leave
    // one that does nothing.
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

}  // namespace
