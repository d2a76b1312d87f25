/*
 * Checks the notch animation primitives. AnimatedValue gives position and velocity at any time for
 * spring and ease curves. Animator runs on a ManualExecutor's timers and calls a frame callback
 * while any value it animates is still moving. The tests either sample values directly by time or
 * count frames as the executor's virtual time advances, so pacing, settling and retargeting are
 * checked without a real clock. Motion draws every 16 ms and a fade every 33 ms, and frames stop
 * once everything has settled.
 */
#include "async/ManualExecutor.h"
#include "notch/Animator.h"
#include "notch/NotchLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace zelmor;

namespace {

// Extremes and frame count seen during one spring run. highest and lowest start far outside
// 0..100, so the first sample replaces both.
struct SpringRun {
    double highest = -1e9;
    double lowest = 1e9;
    int frames = 0;
};

// Animates 0 -> 100 and samples every frame until the animator stops.
SpringRun runSpring(SpringCurve spring)
{
    ManualExecutor executor;
    AnimatedValue value(0);
    SpringRun run;
    // The callback samples the value at the executor's virtual now, so each recorded extreme is
    // what a drawn frame would show.
    Animator animator(executor, [&] {
        const double v = value.valueAt(executor.monotonicNow());
        run.highest = std::max(run.highest, v);
        run.lowest = std::min(run.lowest, v);
        ++run.frames;
    });
    animator.animate(value, 100, spring);
    // Twenty seconds is well past the settling of the springs these tests use. The checks below
    // then require that no frame timer is left and that the value is exactly on target.
    executor.advance(20);
    EXPECT_EQ(executor.pendingTimerCount(), 0u) << "no frame timer once settled";
    EXPECT_EQ(value.valueAt(executor.monotonicNow()), 100);
    return run;
}

}  // namespace

TEST(Animator, BouncySpringOvershootsThenSettles)
{
    const SpringRun run = runSpring(NotchAnimation::expand);
    EXPECT_GT(run.highest, 101);
    // At 16 ms per motion frame, 200 frames is about 3.2 s.
    EXPECT_LT(run.frames, 200) << "settles within about three seconds";
}

TEST(Animator, CriticallyDampedSpringNeverOvershoots)
{
    const SpringRun run = runSpring(NotchAnimation::collapse);
    // Both bounds are checked: on its way from 0 to 100 the collapse spring stays within [0, 100].
    EXPECT_LE(run.highest, 100);
    EXPECT_GE(run.lowest, 0);
}

TEST(Animator, RetargetKeepsPositionAndVelocity)
{
    // The third spring is built ad hoc, so the rule is checked beyond the two named curves.
    for (SpringCurve spring : {NotchAnimation::expand, NotchAnimation::collapse, SpringCurve{0.5, 1.5}}) {
        SCOPED_TRACE(spring.dampingFraction);
        AnimatedValue value(0);
        value.animate(100, spring, 0);
        const double before = value.valueAt(0.1), speedBefore = value.velocityAt(0.1);
        // Retargeting to -50 at 0.1 s must carry on from the old curve's position and velocity at
        // that moment.
        value.animate(-50, spring, 0.1);
        EXPECT_NEAR(value.valueAt(0.1), before, 1e-9);
        EXPECT_NEAR(value.velocityAt(0.1), speedBefore, 1e-6);
        // Over the next 1e-4 s the new curve must follow the old velocity linearly, within 1e-3,
        // which rules out a kink right after the retarget.
        EXPECT_NEAR(value.valueAt(0.1 + 1e-4), before + speedBefore * 1e-4, 1e-3) << "no jump just after";
    }
}

TEST(Animator, DelayedEaseHoldsThenFollowsItsCurve)
{
    AnimatedValue value(0);
    value.animate(1, NotchLayout::hoverDetailsInAnimation, 10);  // ease-out 0.16 s after 0.12 s
    // Started at 10 with a 0.12 s delay and 0.16 s duration: 10.11 is still inside the delay,
    // 10.20 is 0.08 s into the ease (half its time), and 10.28 = 10 + 0.12 + 0.16 is when it
    // settles.
    EXPECT_EQ(value.valueAt(10.11), 0);
    EXPECT_GT(value.valueAt(10.20), 0.5) << "ease-out is past half way at half its time";
    EXPECT_EQ(value.valueAt(10.28), 1);
    EXPECT_DOUBLE_EQ(value.settleTime(), 10.28);
}

TEST(Animator, EaseCurvesFollowTheirControlPoints)
{
    const struct {
        EaseCurve::Kind kind;
        double atQuarter;  // value at a quarter of the time, from 0 to 1
    } cases[] = {
        {EaseCurve::Kind::linear, 0.25},
        {EaseCurve::Kind::in, 0.093},
        {EaseCurve::Kind::out, 0.378},
        {EaseCurve::Kind::inOut, 0.129},
    };
    for (const auto& c : cases) {
        AnimatedValue value(0);
        // A one-second curve without delay, so the value at 0.25 s is the curve at a quarter of
        // its time; each expected figure allows 0.01 of slack.
        value.animate(1, EaseCurve{c.kind, 1, 0}, 0);
        EXPECT_NEAR(value.valueAt(0.25), c.atQuarter, 0.01) << static_cast<int>(c.kind);
    }
}

TEST(Animator, FramesOnlyWhileSomethingMoves)
{
    ManualExecutor executor;
    int frames = 0;
    Animator animator(executor, [&] { ++frames; });
    AnimatedValue width(0), opacity(1);
    animator.animate(width, 375, NotchAnimation::collapse);
    // The fade lasts 0.05 s while the spring takes longer, so the animator runs until both have
    // settled.
    animator.animate(opacity, 0, EaseCurve{EaseCurve::Kind::in, 0.05, 0});
    EXPECT_TRUE(animator.isRunning());
    executor.advance(5);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
    // Frames drawn so far are the baseline: a settled animator must add none while time passes,
    // and a retarget to the current value adds exactly one.
    const int drawn = frames;
    executor.advance(5);
    EXPECT_EQ(frames, drawn);
    animator.animate(width, 375, NotchAnimation::collapse);  // already there: one frame
    executor.advance(1);
    EXPECT_EQ(frames, drawn + 1);
}

// A cross-fade alone draws every 33 ms; a motion that starts meanwhile gets its 16 ms frames at
// once, and the fade its own pace again when the motion has settled.
TEST(Animator, FadesTakeHalfTheFramesOfMotion)
{
    ManualExecutor executor;
    std::vector<double> frames;
    Animator animator(executor, [&] { frames.push_back(executor.monotonicNow()); });
    AnimatedValue fade(0), width(0);
    // With the fade alone, three frames fit into 0.1 s at its 33 ms pace.
    animator.animate(fade, 1, EaseCurve{EaseCurve::Kind::inOut, 0.25, 0}, FramePace::fade);
    executor.advance(0.1);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_NEAR(frames[1] - frames[0], 0.033, 1e-9);

    // The motion starts at 0.1 s. Its first frame comes 16 ms later, at 0.116, instead of waiting
    // for the fade's next 33 ms slot.
    animator.animate(width, 10, EaseCurve{EaseCurve::Kind::linear, 0.05, 0});
    executor.advance(0.016);
    EXPECT_EQ(frames.size(), 4u) << "the motion's first frame after 16 ms";
    EXPECT_NEAR(frames.back(), 0.116, 1e-9);
    executor.advance(0.05);
    const std::size_t afterMotion = frames.size();
    executor.advance(0.2);
    // Counting starts one past the first frame after the motion, so only gaps between two
    // fade-paced frames are checked.
    for (std::size_t i = afterMotion + 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i] - frames[i - 1], 0.033, 1e-9) << "the fade's pace again";
    EXPECT_EQ(fade.valueAt(executor.monotonicNow()), 1);
    EXPECT_FALSE(animator.isRunning()) << "and no frame once both have settled";
}
