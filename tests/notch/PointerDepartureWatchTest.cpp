#include "async/ManualExecutor.h"
#include "notch/PointerDepartureWatch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

constexpr double report = 0.008;  // a 125 Hz mouse
constexpr double silence = PointerDepartureWatch::silence;

const Rect screen{0, 0, 1280, 800};
// The hovered pill's window below a 32 px top bar, less the part under the bar; and without a bar.
const Rect belowBar{446, 32, 388, 98};
const Rect noBar{446, 0, 388, 98};

struct PointerDepartureWatchTest : ::testing::Test {
    ManualExecutor executor;
    int departures = 0;
    PointerDepartureWatch watch{executor, [this] { ++departures; }};

    // Reports each point one report apart, the first after a pause.
    void move(const std::vector<Point>& points)
    {
        executor.advance(1);
        for (const Point& point : points) {
            watch.reportMotion(point);
            executor.advance(report);
        }
    }
};

TEST_F(PointerDepartureWatchTest, SilenceAfterAMotionCarryingThePointerOutIsADeparture)
{
    const struct {
        const char* name;
        Rect seen;
        std::vector<Point> reports;
        bool departs;
    } cases[] = {
        {"slowly up into the bar, a pixel a report",
         belowBar,
         {{640, 37}, {640, 36}, {640, 35}, {640, 34}, {640, 33}, {640, 32}},
         true},
        {"slowly up into the bar, each move reported twice",
         belowBar,
         {{640, 40}, {640, 40}, {640, 37}, {640, 37}, {640, 34}, {640, 34}},
         true},
        {"up into the bar at a brisk pace",
         belowBar,
         {{640, 80}, {640, 70}, {640, 60}, {640, 50}, {640, 40}},
         true},
        {"a flick up from rest: two reports before the bar",
         belowBar,
         {{640, 73}, {640, 70}, {640, 60}},
         true},
        {"a flick sideways from rest, over the margin",
         belowBar,
         {{640, 70}, {642, 70}, {648, 70}, {662, 70}, {692, 70}, {752, 70}},
         true},
        {"a flick down and to the left",
         belowBar,
         {{640, 70}, {630, 75}, {610, 85}, {570, 105}},
         true},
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
        {"pushed against the screen's top without a bar",
         noBar,
         {{640, 30}, {640, 20}, {640, 10}, {640, 0}, {640, 0}},
         false},
        {"one report: an arrival tells no direction", belowBar, {{640, 33}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.reset();
        watch.setSeenRegion(c.seen, screen);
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
    watch.setSeenRegion(belowBar, screen);
    move({{640, 50}, {640, 40}});
    executor.advance(silence - report - 0.02);
    EXPECT_TRUE(watch.isDeparting());
    EXPECT_EQ(departures, 0) << "not before the silence has lasted";
    executor.advance(0.04);
    EXPECT_EQ(departures, 1);

    watch.setSeenRegion(Rect{470, 32, 340, 44}, screen);  // the window shrinks after it
    executor.advance(1);
    EXPECT_EQ(departures, 1) << "that motion is over";
}

TEST_F(PointerDepartureWatchTest, AReportBeforeTheSilenceEndsSaysThePointerIsStillSeen)
{
    watch.setSeenRegion(belowBar, screen);
    move({{640, 50}, {640, 40}});
    ASSERT_TRUE(watch.isDeparting());
    executor.advance(0.1);
    watch.reportMotion({640, 40});  // the same move again, through another device
    EXPECT_TRUE(watch.isDeparting()) << "no news";
    watch.reportMotion({640, 41});  // it stopped right there after all, and drifted back
    EXPECT_FALSE(watch.isDeparting());
    executor.advance(1);
    EXPECT_EQ(departures, 0);
}

TEST_F(PointerDepartureWatchTest, AfterADepartureTheNextReportIsAnArrival)
{
    watch.setSeenRegion(belowBar, screen);
    move({{640, 50}, {640, 40}});
    executor.advance(silence);
    ASSERT_EQ(departures, 1);

    // Back from the bar: the step from where it was last seen is no step.
    watch.reportMotion({640, 33});
    EXPECT_FALSE(watch.isDeparting());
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
        {"a flick up into the bar, one report on the way", {640, 70}, {640, 58}, true},
        {"a nudge up, resting on the pill", {640, 60}, {640, 58}, false},
        {"seen again far from there: an arrival", {640, 100}, {640, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watch.reset();
        watch.setSeenRegion(belowBar, screen);
        departures = 0;
        move({c.rest});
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
        watch.setSeenRegion(belowBar, screen);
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

    move({{640, 60}, {640, 50}});
    watch.windowMoved(grown);
    watch.reportMotion({640, 40});
    EXPECT_TRUE(watch.isDeparting()) << "going on up into the bar, placed right";
}

TEST_F(PointerDepartureWatchTest, AMotionUnderWayIsJudgedAgainWhenTheRegionChanges)
{
    const Rect idleZone{470, 32, 340, 44};
    watch.setSeenRegion(idleZone, screen);
    move({{640, 60}, {640, 66}, {640, 72}});  // toward the idle zone's bottom
    ASSERT_TRUE(watch.isDeparting());
    watch.setSeenRegion(belowBar, screen);  // the pill hovers: its window reaches lower
    EXPECT_FALSE(watch.isDeparting());
    watch.setSeenRegion(idleZone, screen);
    EXPECT_TRUE(watch.isDeparting());
    executor.advance(silence);
    EXPECT_EQ(departures, 1);
}

TEST_F(PointerDepartureWatchTest, AResetForgetsTheMotion)
{
    watch.setSeenRegion(belowBar, screen);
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
    gone->setSeenRegion(belowBar, screen);
    gone->reportMotion({640, 50});
    executor.advance(report);
    gone->reportMotion({640, 40});
    gone.reset();
    executor.advance(1);
    EXPECT_EQ(departures, 0);
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

}  // namespace
