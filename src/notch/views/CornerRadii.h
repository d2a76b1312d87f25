#pragma once

namespace zelmor {

// The radii of a rectangle's four corners, in pixels.
struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;

    static constexpr CornerRadii all(double radius) { return {radius, radius, radius, radius}; }
    friend bool operator==(const CornerRadii&, const CornerRadii&) = default;
};

}  // namespace zelmor
