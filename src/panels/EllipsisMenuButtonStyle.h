#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <array>
#include <functional>

namespace zelmor {

// The look of the panel's "…" button: a 28 x 28 label centred in a `hitSize` square that is all
// hit area, with a faint circle behind the label while hovered or pressed. Nothing animates.
// The label is the ellipsis symbol at 13 px, medium weight: three round dots 3 px across, 6 px
// apart, centred both ways (a text "…" sits on the baseline and is far smaller).
struct EllipsisMenuButtonStyle {
    static constexpr double labelSize = 28;
    static constexpr double dotDiameter = 3;
    static constexpr double dotPitch = 6;
    static constexpr double circleOpacity = 0.10;
    static constexpr double labelOpacity = 0.40;

    bool isHovered = false;
    std::function<void(bool)> onHover;  // told when the pointer enters (true) or leaves (false)
    double hitSize = 40;

    bool showsCircle(bool isPressed) const { return isHovered || isPressed; }
    Rect hitArea() const { return {0, 0, hitSize, hitSize}; }
    Rect circle() const
    {
        const double inset = (hitSize - labelSize) / 2;
        return {inset, inset, labelSize, labelSize};
    }
    std::array<Rect, 3> dots() const
    {
        const double centre = hitSize / 2;
        std::array<Rect, 3> result;
        for (int i = 0; i < 3; ++i) {
            const double x = centre + (i - 1) * dotPitch;
            result[i] = {x - dotDiameter / 2, centre - dotDiameter / 2, dotDiameter, dotDiameter};
        }
        return result;
    }
};

}  // namespace zelmor
