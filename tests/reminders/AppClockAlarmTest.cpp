/*
 * Exercises AppClockAlarm<double> on a ManualExecutor, with one Observed optional moment as the
 * whole plan. The plan closure counts its calls and returns that moment. The fire closure records
 * the date and whether the alarm still reported an armed moment. rearm() plans at once,
 * beginObserving() makes input changes plan again once per executor turn, and clock rate changes
 * re-arm by themselves; stop() and destruction must leave nothing to fire.
 */
#include "async/ManualExecutor.h"
#include "async/Observed.h"
#include "reminders/AppClockAlarm.h"

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <vector>

namespace zelmor {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Executor time at which every test begins; moments are written as offsets from it in seconds.
constexpr double start = 1'741'600'000;

// An alarm whose plan is one observed input: the moment to arm, or none.
struct AppClockAlarmTest : testing::Test {
    ManualExecutor executor{start};
    AppClock clock{executor, executor, true};
    Observed<std::optional<double>> moment{executor, std::nullopt};
    int plans = 0;
    std::vector<double> fired;
    std::vector<bool> armedWhileFiring;
    // Held in a unique_ptr so that a test can destroy it; the fire closure reads it through the
    // fixture, so it must still be set whenever the alarm fires.
    std::unique_ptr<AppClockAlarm<double>> alarm = std::make_unique<AppClockAlarm<double>>(
        executor, clock,
        [this] {
            ++plans;
            return moment.get();
        },
        [this](double date) {
            fired.push_back(date);
            // Expected to be false: the alarm has dropped its armed moment by the time it calls
            // back.
            armedWhileFiring.push_back(alarm->armed().has_value());
        });

    void observe()
    {
        std::vector<Subscription> inputs;
        inputs.push_back(moment.observe([this](const auto&) { alarm->inputChanged(); }));
        // The subscriptions are moved into the alarm; after stop() a write to moment no longer
        // plans, as the third test checks.
        alarm->beginObserving(std::move(inputs));
    }
};

TEST_F(AppClockAlarmTest, FiresOnceAtTheMomentNoLongerArmed)
{
    moment.set(start + 60);
    alarm->rearm();
    EXPECT_EQ(alarm->armed(), start + 60);
    executor.advance(59);
    EXPECT_THAT(fired, IsEmpty());
    // 59 s leave it idle, and the 60th second reaches start + 60 and fires; the following hour
    // shows that it does not repeat.
    executor.advance(1);
    EXPECT_THAT(fired, ElementsAre(start + 60));
    EXPECT_THAT(armedWhileFiring, ElementsAre(false));
    executor.advance(3600);
    EXPECT_EQ(fired.size(), 1u);

    // Nothing planned: disarmed.
    moment.set(start + 7200);
    alarm->rearm();
    // A plan of nullopt disarms, so the task set for start + 7200 must not fire once those seconds
    // pass.
    moment.set(std::nullopt);
    alarm->rearm();
    EXPECT_EQ(alarm->armed(), std::nullopt);
    executor.advance(7200);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(AppClockAlarmTest, AnEqualMomentKeepsItsTaskAnotherReplacesIt)
{
    moment.set(start + 60);
    alarm->rearm();
    executor.advance(30);
    alarm->rearm();  // the same moment: the task sleeping since the start fires
    executor.advance(30);
    EXPECT_THAT(fired, ElementsAre(start + 60));

    moment.set(start + 120);
    alarm->rearm();
    moment.set(start + 180);
    alarm->rearm();
    executor.advance(600);
    EXPECT_THAT(fired, ElementsAre(start + 60, start + 180));
}

TEST_F(AppClockAlarmTest, InputsWrittenInOneTurnRearmOnceWhileObserved)
{
    moment.set(start + 60);
    executor.runUntilIdle();
    EXPECT_EQ(plans, 0);  // not observing yet

    observe();
    moment.set(start + 90);
    moment.set(start + 120);
    clock.advance(0);
    executor.runUntilIdle();
    // Two writes in one turn produce a single plan call, which reads the last value.
    EXPECT_EQ(plans, 1);
    EXPECT_EQ(alarm->armed(), start + 120);

    alarm->stop();
    EXPECT_EQ(alarm->armed(), std::nullopt);
    moment.set(start + 150);
    executor.advance(600);
    EXPECT_EQ(plans, 1);
    EXPECT_THAT(fired, IsEmpty());
}

// The clock's own changes re-arm with a fresh delay, even for the same moment.
TEST_F(AppClockAlarmTest, AClockChangeRearmsAfresh)
{
    observe();
    moment.set(start + 600);
    executor.runUntilIdle();
    // A rate of 0 pauses the virtual clock: the moment stays armed but no task waits for it.
    clock.setRate({0, "paused"});
    executor.runUntilIdle();
    EXPECT_EQ(alarm->armed(), start + 600);
    executor.advance(3600);
    EXPECT_THAT(fired, IsEmpty());  // paused: no task sleeps

    clock.setRate({60, "60x"});  // 600 virtual seconds remain: 10 real ones
    executor.runUntilIdle();
    executor.advance(10);
    EXPECT_THAT(fired, ElementsAre(start + 600));
}

TEST_F(AppClockAlarmTest, DestroyedItNeverFires)
{
    moment.set(start + 60);
    alarm->rearm();
    alarm.reset();
    executor.advance(600);
    EXPECT_THAT(fired, IsEmpty());
}

}  // namespace
}  // namespace zelmor
