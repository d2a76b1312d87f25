#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <functional>

namespace zelmor {

// The look of the panel's "…" button: a 28 x 28 label centred in a `hitSize` square that is all
// hit area, with a faint circle behind the label while hovered or pressed. Nothing animates.
struct EllipsisMenuButtonStyle {
    static constexpr double labelSize = 28;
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
};

}  // namespace zelmor
