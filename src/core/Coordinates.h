#pragma once

namespace zelmor {

// The application's position in degrees (the astronomy module has its own type).
struct Coordinates {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const Coordinates&, const Coordinates&) = default;
};

}  // namespace zelmor
