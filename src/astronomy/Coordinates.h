#pragma once

namespace PrayerAstronomy {

// The observer's position in degrees, north and east positive.
struct Coordinates {
    double latitude = 0;
    double longitude = 0;

    friend bool operator==(const Coordinates&, const Coordinates&) = default;
};

}  // namespace PrayerAstronomy
