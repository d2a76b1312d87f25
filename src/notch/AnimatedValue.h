#pragma once

#include "AnimationCurve.h"

namespace zelmor {

// One number moving towards its target along a curve, sampled at monotonic times (seconds).
// A new target keeps the current position; a spring keeps the current velocity too.
class AnimatedValue {
public:
    explicit AnimatedValue(double value = 0) : from_(value), target_(value) {}

    void animate(double target, const AnimationCurve& curve, double now);
    // Takes the value at once, without animation.
    void jump(double value);

    double valueAt(double now) const;
    double velocityAt(double now) const;
    double target() const { return target_; }
    // From this time on the value is exactly its target.
    double settleTime() const { return settleTime_; }

private:
    double springDisplacement(double elapsed, double* velocity) const;
    double easeValue(double elapsed, double* velocity) const;
    double sample(double now, double* velocity) const;

    double from_;
    double target_;
    double startTime_ = 0;
    double startVelocity_ = 0;
    AnimationCurve curve_ = EaseCurve{EaseCurve::Kind::linear, 0, 0};
    double settleTime_ = 0;
};

}  // namespace zelmor
