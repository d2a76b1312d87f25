/*
 * Tests AppClock, a virtual clock that maps real time from an executor onto a virtual time through
 * a real anchor, a virtual anchor and a rate. Each successful change bumps an observable changeID.
 * While unavailable, the clock follows real time and ignores stepping and rate changes. Non-finite
 * or overflowing inputs are rejected without a change. realDelay converts a virtual deadline into
 * real seconds at the current rate, and virtualDate maps a real date into virtual time.
 */
#include "core/AppClock.h"

#include "async/ManualExecutor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace zelmor {
namespace {

using Rate = AppClock::Rate;

// A zero rate stops virtual time; "Paused" is its label.
const Rate paused{0, "Paused"};
const Rate fiveTimes{5, "5\u00d7"};

// The three starting states the table test crosses with each operation.
enum class State { unavailable, running, paused };

const char* name(State state)
{
    switch (state) {
    case State::unavailable:
        return "unavailable";
    case State::running:
        return "running";
    case State::paused:
        return "paused";
    }
    // Reached only for a value outside the enumerators; it keeps the function returning on every
    // path.
    return "";
}

class AppClockTest : public ::testing::Test {
protected:
    // A clock in `state`, its virtual time 100 s ahead of real time unless unavailable.
    std::unique_ptr<AppClock> makeClock(State state)
    {
        // The same manual executor fills both of the first two parameters, so tests control real
        // time by advancing it.
        auto clock = std::make_unique<AppClock>(executor, executor, state != State::unavailable);
        // The 100 s step gives reset something to undo, which is why reset expects a shift of -100
        // below.
        if (state != State::unavailable)
            clock->advance(100);
        if (state == State::paused)
            clock->setRate(paused);
        return clock;
    }

    double realNow() const { return executor.now(); }

    ManualExecutor executor;
};

TEST_F(AppClockTest, StartsAtRealTime)
{
    for (bool available : {false, true}) {
        SCOPED_TRACE(available);
        AppClock clock(executor, executor, available);
        EXPECT_EQ(clock.now(), realNow());
        EXPECT_EQ(clock.realAnchor.get(), realNow());
        EXPECT_EQ(clock.virtualAnchor.get(), realNow());
        EXPECT_EQ(clock.rate.get(), (Rate{1.0, "1\u00d7"}));
        EXPECT_EQ(clock.changeID.get(), 0);
        EXPECT_EQ(clock.isAvailable.get(), available);
        EXPECT_FALSE(clock.isOffset());
    }
}

TEST_F(AppClockTest, OperationsPerState)
{
    struct Case {
        const char* operation;
        std::function<void(AppClock&)> apply;
        State state;
        std::int64_t changes;
        double virtualShift;  // how far now() moves, beyond real time passing
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unavailable clocks ignore advance, jump and setRate with no change, but reset and
    // realClockMoved count even then. NaN or infinite inputs change nothing. Of two 1e308 steps,
    // the first succeeds and the second, which would overflow past the largest finite double, is
    // rejected, so there is one change and a 1e308 shift.
    const std::vector<Case> cases = {
        {"advance", [](AppClock& c) { c.advance(3600); }, State::unavailable, 0, 0},
        {"advance", [](AppClock& c) { c.advance(3600); }, State::running, 1, 3600},
        {"advance", [](AppClock& c) { c.advance(3600); }, State::paused, 1, 3600},
        {"advance back a day", [](AppClock& c) { c.advance(-86'400); }, State::running, 1, -86'400},
        {"jump", [](AppClock& c) { c.jump(c.now() + 50); }, State::unavailable, 0, 0},
        {"jump", [](AppClock& c) { c.jump(c.now() + 50); }, State::running, 1, 50},
        {"jump", [](AppClock& c) { c.jump(c.now() - 50); }, State::paused, 1, -50},
        {"set rate", [](AppClock& c) { c.setRate(fiveTimes); }, State::unavailable, 0, 0},
        {"set rate", [](AppClock& c) { c.setRate(fiveTimes); }, State::running, 1, 0},
        {"set rate", [](AppClock& c) { c.setRate(fiveTimes); }, State::paused, 1, 0},
        {"reset", [](AppClock& c) { c.reset(); }, State::unavailable, 1, 0},
        {"reset", [](AppClock& c) { c.reset(); }, State::running, 1, -100},
        {"reset", [](AppClock& c) { c.reset(); }, State::paused, 1, -100},
        {"real clock moved", [](AppClock& c) { c.realClockMoved(); }, State::unavailable, 1, 0},
        {"real clock moved", [](AppClock& c) { c.realClockMoved(); }, State::running, 1, 0},
        {"real clock moved", [](AppClock& c) { c.realClockMoved(); }, State::paused, 1, 0},
        {"advance by NaN", [=](AppClock& c) { c.advance(nan); }, State::running, 0, 0},
        {"jump to infinity", [](AppClock& c) { c.jump(INFINITY); }, State::running, 0, 0},
        {"set an infinite rate", [](AppClock& c) { c.setRate({INFINITY, "fast"}); }, State::running, 0, 0},
        {"advance past the largest date", [](AppClock& c) { c.advance(1e308), c.advance(1e308); }, State::running,
         1, 1e308},
        {"advance before the smallest date", [](AppClock& c) { c.advance(-1e308), c.advance(-1e308); },
         State::paused, 1, -1e308},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.operation) + " while " + name(testCase.state));
        auto clock = makeClock(testCase.state);
        // Change count and time are taken after makeClock's own changes, so only the operation
        // under test is measured.
        const auto changeID = clock->changeID.get();
        const double before = clock->now();
        testCase.apply(*clock);
        EXPECT_EQ(clock->changeID.get(), changeID + testCase.changes);
        EXPECT_DOUBLE_EQ(clock->now(), before + testCase.virtualShift);
        // The virtual anchor stays finite after every operation, including the rejected and
        // near-overflow ones.
        EXPECT_TRUE(std::isfinite(clock->virtualAnchor.get()));
    }
}

TEST_F(AppClockTest, UnavailableClockIsRealTime)
{
    auto clock = makeClock(State::unavailable);
    clock->advance(3600);
    clock->setRate(fiveTimes);
    executor.advance(30);
    EXPECT_EQ(clock->now(), realNow());
    EXPECT_EQ(clock->virtualDate(123.0), 123.0);
    EXPECT_FALSE(clock->isOffset());
    // At the normal rate a deadline 10 s ahead is 10 real seconds away, and a deadline in the past
    // yields 0 rather than a negative delay.
    EXPECT_EQ(clock->realDelay(realNow() + 10), 10.0);
    EXPECT_EQ(clock->realDelay(realNow() - 10), 0.0);
}

TEST_F(AppClockTest, SwitchingOnCountsOnceAndKeepsTheAnchors)
{
    AppClock clock(executor, executor, false);
    executor.advance(20);
    clock.setAvailable(true);
    // The repeated call finds the clock already available and counts nothing.
    clock.setAvailable(true);
    EXPECT_EQ(clock.changeID.get(), 1);
    // Both anchors still sit at construction time, 20 s behind, and are equal, so now() still
    // tracks real time.
    EXPECT_EQ(clock.realAnchor.get(), clock.virtualAnchor.get());
    EXPECT_EQ(clock.now(), realNow());
}

TEST_F(AppClockTest, SwitchingOffResetsToRealTimeAndCountsTwice)
{
    auto clock = makeClock(State::running);
    clock->setRate(fiveTimes);
    executor.advance(7);
    const auto changeID = clock->changeID.get();
    clock->setAvailable(false);
    // Switching off counts two changes: the anchors go back to real time and the rate back to the
    // default. A second switch-off counts none.
    EXPECT_EQ(clock->changeID.get(), changeID + 2);
    EXPECT_FALSE(clock->isAvailable.get());
    EXPECT_EQ(clock->realAnchor.get(), realNow());
    EXPECT_EQ(clock->virtualAnchor.get(), realNow());
    EXPECT_EQ(clock->rate.get(), Rate{});
    clock->setAvailable(false);
    EXPECT_EQ(clock->changeID.get(), changeID + 2);
}

TEST_F(AppClockTest, FasterRateShortensRealDelays)
{
    AppClock clock(executor, executor, true);
    clock.setRate(fiveTimes);
    EXPECT_EQ(clock.now(), realNow());
    EXPECT_TRUE(clock.isOffset()) << "another rate is an offset even at real time";
    // At 5×, 60 virtual seconds take 60 / 5 = 12 real seconds.
    EXPECT_EQ(clock.realDelay(clock.now() + 60), 12.0);
    EXPECT_EQ(clock.realDelay(clock.now() - 60), 0.0);
    const double start = clock.now();
    executor.advance(10);
    EXPECT_EQ(clock.now(), start + 50);
    // Ten real seconds gave start + 50, and two more real seconds give another 10 virtual, so
    // start + 60.
    EXPECT_EQ(clock.virtualDate(realNow() + 2), start + 60);
}

TEST_F(AppClockTest, PausedClockStandsStillAndNeverReachesADeadline)
{
    auto clock = makeClock(State::paused);
    const double stopped = clock->virtualAnchor.get();
    executor.advance(3600);
    EXPECT_EQ(clock->now(), stopped);
    // Every real date maps to the stopped time while the rate is zero.
    EXPECT_EQ(clock->virtualDate(0), stopped);
    EXPECT_EQ(clock->virtualDate(realNow() + 1e6), stopped);
    // A deadline is never reached while paused, in the future or the past, so realDelay gives no
    // value instead of a number.
    EXPECT_EQ(clock->realDelay(stopped + 60), std::nullopt);
    EXPECT_EQ(clock->realDelay(stopped - 60), std::nullopt);
    EXPECT_TRUE(clock->isOffset());

    clock->advance(60);
    // Stepping moves the stopped time but does not restore a running rate.
    EXPECT_EQ(clock->rate.get(), paused) << "a step keeps the clock paused";
    executor.advance(10);
    EXPECT_EQ(clock->now(), stopped + 60);

    clock->setRate(Rate{});
    executor.advance(10);
    // Resuming re-anchors at the stopped virtual time, so 10 real seconds add to stopped + 60 and
    // give stopped + 70.
    EXPECT_EQ(clock->now(), stopped + 70) << "resumes from where it stood";
}

TEST_F(AppClockTest, OffsetNeedsMoreThanHalfASecondAtTheNormalRate)
{
    struct Case {
        double step;
        bool isOffset;
    };
    // The threshold lies between 0.4 and 0.6 s in both directions, so small drifts from real time
    // do not count as an offset.
    for (const auto& [step, isOffset] : std::vector<Case>{{0.4, false}, {-0.4, false}, {0.6, true}, {-0.6, true}}) {
        SCOPED_TRACE(step);
        AppClock clock(executor, executor, true);
        clock.advance(step);
        EXPECT_EQ(clock.isOffset(), isOffset);
    }
}

TEST_F(AppClockTest, ALabelAloneMakesTheClockOffset)
{
    AppClock clock(executor, executor, true);
    // A rate of 1 with a label other than the default one counts as an offset, because rates
    // compare both fields.
    clock.setRate({1, "one"});
    EXPECT_EQ(clock.now(), realNow());
    EXPECT_TRUE(clock.isOffset());
    clock.setRate(Rate{});
    EXPECT_FALSE(clock.isOffset());
}

TEST_F(AppClockTest, SettingTheSameRateChangesNothingButANewLabelReanchors)
{
    AppClock clock(executor, executor, true);
    clock.setRate(fiveTimes);
    executor.advance(10);
    const auto anchor = clock.realAnchor.get();
    // An equal rate, same speed and label, counts no change and keeps the anchors.
    clock.setRate(fiveTimes);
    EXPECT_EQ(clock.changeID.get(), 1);
    EXPECT_EQ(clock.realAnchor.get(), anchor);

    const double virtualNow = clock.now();
    // Only the label differs, yet this counts a change and re-anchors at the current real and
    // virtual times, so now() stays continuous.
    clock.setRate({5, "five"});
    EXPECT_EQ(clock.changeID.get(), 2);
    EXPECT_EQ(clock.realAnchor.get(), realNow());
    EXPECT_EQ(clock.virtualAnchor.get(), virtualNow);
}

TEST_F(AppClockTest, ObserversOfChangeIDSeeTheNewState)
{
    AppClock clock(executor, executor, true);
    std::vector<double> seen;
    auto subscription = clock.changeID.observe([&](const std::int64_t&) { seen.push_back(clock.now()); });
    const double target = realNow() + 3 * 3600;
    clock.jump(target);
    // Observer callbacks run on the executor, so they fire only once it runs; by then now()
    // already reports the jumped-to time.
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<double>{target}));
}

// True when changeID has a set callable from outside the class; the static_assert below requires
// this to be false.
template <class Clock>
concept ChangeIDWritableFrom = requires(Clock& clock) { clock.changeID.set(std::int64_t{0}); };

TEST_F(AppClockTest, OutsideCodeReadsAndObservesTheFieldsButCannotWriteThem)
{
    static_assert(!ChangeIDWritableFrom<AppClock>);
    AppClock clock(executor, executor, true);
    const AppClock& reader = clock;
    std::vector<bool> seen;
    // Subscribing through a const reference works, so observing needs no write access.
    const auto subscription = reader.isAvailable.observe([&](bool available) { seen.push_back(available); });
    clock.setAvailable(false);
    executor.runUntilIdle();
    EXPECT_EQ(seen, std::vector<bool>{false});
}

TEST_F(AppClockTest, OffersFiveRatesInOrder)
{
    // The order matters to callers: paused, the default 1×, then 5×, 30× and 120×.
    const auto& choices = Rate::choices();
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0], paused);
    EXPECT_EQ(choices[1], Rate{});
    EXPECT_EQ(choices[2], fiveTimes);
    EXPECT_EQ(choices[3], (Rate{30, "30\u00d7"}));
    EXPECT_EQ(choices[4], (Rate{120, "120\u00d7"}));
}

}  // namespace
}  // namespace zelmor
