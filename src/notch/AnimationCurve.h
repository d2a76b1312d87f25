#pragma once

#include <variant>

namespace zelmor {

// A spring of unit mass: stiffness (2π / response)², damping 4πζ / response.
struct SpringCurve {
    double response = 0.35;        // seconds
    double dampingFraction = 1.0;  // ζ: below 1 overshoots, 1 settles fastest without overshoot
    friend bool operator==(const SpringCurve&, const SpringCurve&) = default;
};

// A timing curve over a fixed duration, started after a delay.
struct EaseCurve {
    enum class Kind { linear, in, out, inOut };
    Kind kind = Kind::inOut;
    double duration = 0.25;  // seconds
    double delay = 0;        // seconds
    friend bool operator==(const EaseCurve&, const EaseCurve&) = default;
};

using AnimationCurve = std::variant<SpringCurve, EaseCurve>;

}  // namespace zelmor
