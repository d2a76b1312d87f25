#pragma once

#include "astronomy/Coordinates.h"

namespace PrayerAstronomy {

// The Kaaba, at 21.4225241° N, 39.8261818° E.
inline constexpr Coordinates kaaba{21.4225241, 39.8261818};

// The direction of the Kaaba from an observer: the initial great-circle bearing, degrees clockwise from true
// north in [0, 360).
struct Qibla {
    double direction = 0;

    explicit Qibla(const Coordinates& observer);
};

}  // namespace PrayerAstronomy
