/*
 * Computes an animated number's value and velocity at any time from its start state, using either
 * an analytic damped spring or a cubic Bézier ease. animate first samples the current position and
 * velocity so that a new target continues smoothly. It also fixes settleTime_ in advance; from
 * that time on, sample returns the target exactly.
 */
#include "AnimatedValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelmor {

namespace {

// Close enough to the target to stop drawing: a hundredth of a pixel, or of full opacity.
constexpr double settleDistance = 0.001;
// The speed limit for settling, in the same units as settleDistance; a spring counts as settled
// only when both its distance and its speed are below their limits.
constexpr double settleSpeed = 0.01;  // per second
// The spring is scanned in steps of this length, so its settle time is known only to within this
// step.
constexpr double settleStep = 1.0 / 240;
constexpr double longestSpring = 10;  // seconds; a spring is cut there whatever it does

// The control points of a cubic curve whose ends are fixed at (0,0) and (1,1).
struct Bezier {
    double x1, y1, x2, y2;

    // The Bernstein form with P0 = 0 and P3 = 1, so s = 0 gives 0 and s = 1 gives 1.
    static double coordinate(double s, double p1, double p2)
    {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    }
    static double slope(double s, double p1, double p2)
    {
        const double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    }
    // The curve's parameter where its x is `x`: Newton's method, bisection where it stalls.
    double parameterAt(double x) const
    {
        // Starting at s = x is already exact for the linear curve, where x(s) = s.
        double s = x;
        for (int i = 0; i < 8; ++i) {
            const double error = coordinate(s, x1, x2) - x;
            const double d = slope(s, x1, x2);
            if (std::abs(error) < 1e-7)
                return s;
            // A nearly flat slope would make the Newton step explode, so the search falls through
            // to bisection.
            if (std::abs(d) < 1e-6)
                break;
            s = std::clamp(s - error / d, 0.0, 1.0);
        }
        // Forty halvings narrow s to within 2^-40. This relies on x rising with s, which holds for
        // x1 and x2 in [0, 1].
        double low = 0, high = 1;
        for (int i = 0; i < 40; ++i) {
            s = (low + high) / 2;
            (coordinate(s, x1, x2) < x ? low : high) = s;
        }
        return s;
    }
};

Bezier bezierOf(EaseCurve::Kind kind)
{
    switch (kind) {
    case EaseCurve::Kind::linear:
        return {0, 0, 1, 1};
    case EaseCurve::Kind::in:
        return {0.42, 0, 1, 1};
    case EaseCurve::Kind::out:
        return {0, 0, 0.58, 1};
    case EaseCurve::Kind::inOut:
        return {0.42, 0, 0.58, 1};
    }
    // Reached only for a value outside the enum; it falls back to linear.
    return {0, 0, 1, 1};
}

}  // namespace

void AnimatedValue::animate(double target, const AnimationCurve& curve, double now)
{
    double velocity = 0;
    // Samples the old motion before any member is overwritten, so a new target keeps the current
    // position and velocity.
    from_ = sample(now, &velocity);
    startVelocity_ = velocity;
    target_ = target;
    startTime_ = now;
    curve_ = curve;
    if (const auto* ease = std::get_if<EaseCurve>(&curve_)) {
        // An ease ends exactly at delay plus duration, so no scan is needed.
        settleTime_ = now + ease->delay + ease->duration;
        return;
    }
    double elapsed = 0;
    // Scans forward until both limits hold, stopping at 10 s. A value already at rest on its
    // target settles at once: settleTime_ equals now.
    for (; elapsed < longestSpring; elapsed += settleStep) {
        double speed = 0;
        if (std::abs(springDisplacement(elapsed, &speed)) < settleDistance && std::abs(speed) < settleSpeed)
            break;
    }
    settleTime_ = now + elapsed;
}

void AnimatedValue::jump(double value)
{
    // A zero settleTime_ makes every later sample return the target straight away.
    from_ = target_ = value;
    startVelocity_ = 0;
    curve_ = EaseCurve{EaseCurve::Kind::linear, 0, 0};
    settleTime_ = startTime_ = 0;
}

double AnimatedValue::valueAt(double now) const
{
    return sample(now, nullptr);
}

double AnimatedValue::velocityAt(double now) const
{
    double velocity = 0;
    sample(now, &velocity);
    return velocity;
}

double AnimatedValue::sample(double now, double* velocity) const
{
    if (velocity)
        *velocity = 0;
    if (now >= settleTime_)
        return target_;
    // A sample taken before startTime_ is treated as the start.
    const double elapsed = std::max(0.0, now - startTime_);
    if (std::holds_alternative<SpringCurve>(curve_))
        return target_ + springDisplacement(elapsed, velocity);
    return easeValue(elapsed, velocity);
}

// The spring's distance from its target `elapsed` seconds after it started (and its velocity).
double AnimatedValue::springDisplacement(double elapsed, double* velocity) const
{
    const auto& spring = std::get<SpringCurve>(curve_);
    // omega is the undamped angular frequency. Example: the default response of 0.35 s gives omega
    // = 2π / 0.35 ≈ 17.95 rad/s.
    const double omega = 2 * std::numbers::pi / spring.response;
    const double zeta = spring.dampingFraction;
    const double x0 = from_ - target_;
    const double v0 = startVelocity_;
    const double t = elapsed;
    double x = 0, v = 0;
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        const double b = (v0 + zeta * omega * x0) / wd;
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        x = decay * (x0 * c + b * s);
        v = decay * ((b * wd - zeta * omega * x0) * c - (x0 * wd + zeta * omega * b) * s);
    } else if (zeta == 1) {
        const double decay = std::exp(-omega * t);
        const double b = v0 + omega * x0;
        x = decay * (x0 + b * t);
        v = decay * (b - omega * (x0 + b * t));
    } else {
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
        // a and b solve x(0) = x0 and x'(0) = v0 for the two real roots.
        const double a = (v0 - r2 * x0) / (r1 - r2), b = x0 - a;
        x = a * std::exp(r1 * t) + b * std::exp(r2 * t);
        v = a * r1 * std::exp(r1 * t) + b * r2 * std::exp(r2 * t);
    }
    if (velocity)
        *velocity = v;
    return x;
}

double AnimatedValue::easeValue(double elapsed, double* velocity) const
{
    const auto& ease = std::get<EaseCurve>(curve_);
    const double running = elapsed - ease.delay;
    // Before the delay the value stays at from_. A duration of zero or less jumps straight to the
    // target.
    if (running <= 0 || ease.duration <= 0)
        return running <= 0 ? from_ : target_;
    const double progress = std::min(1.0, running / ease.duration);
    const Bezier curve = bezierOf(ease.kind);
    const double s = curve.parameterAt(progress);
    if (velocity) {
        const double dx = Bezier::slope(s, curve.x1, curve.x2);
        const double dy = Bezier::slope(s, curve.y1, curve.y2);
        *velocity = dx > 1e-9 ? (target_ - from_) * dy / dx / ease.duration : 0;
    }
    return from_ + (target_ - from_) * Bezier::coordinate(s, curve.y1, curve.y2);
}

}  // namespace zelmor
