#pragma once

#include "AccessoryDrawing.h"
#include "notch/AnimationCurve.h"
#include "notch/views/TextMeasurer.h"

#include <string>

namespace zelmor {

// A capsule button of the accessory look; its title is drawn in capitals.
struct AccessoryPillButton {
    enum class Variant { primary, secondary, ghost };

    std::string title;
    Variant variant = Variant::primary;
    bool fullWidth = false;
    double height = 42;
    AccessoryAction action;  // what a click asks for

    static constexpr TextStyle labelStyle{FontName::favoritMonoBook, 12};
    static constexpr double minimumScale = 0.85;

    // The title's width plus 18 on each side, or `offered` when full width; never wider than `offered`.
    double width(double offered, const TextMeasurer& measurer) const;
    // The pill in `offered` width at press progress `pressed` (0 up, 1 down). A label too wide for
    // the pill shrinks to 85 % and is then cut.
    AccessoryDrawing layout(double offered, double pressed, const TextMeasurer& measurer) const;
};

// The pill's look by variant and pressed state.
struct AccessoryPillButtonStyle {
    AccessoryPillButton::Variant variant = AccessoryPillButton::Variant::primary;
    bool fullWidth = false;
    double height = 42;

    static constexpr double horizontalInset = 18;  // when not full width
    static constexpr double pressedScale = 0.98;
    static constexpr EaseCurve pressAnimation{EaseCurve::Kind::out, 0.12, 0};

    Color textColor() const;
    Color fill(double pressed) const;
    Color border() const;
};

// A full-width list row: the label inset by 14, on a soft rectangle that darkens and shrinks a
// little while pressed. It sets no font or colour of its own.
struct AccessoryRowButtonStyle {
    static constexpr double inset = 14;
    static constexpr double pressedScale = 0.99;
    static constexpr EaseCurve pressAnimation{EaseCurve::Kind::out, 0.12, 0};

    // The row around `label` (placed at the leading edge), `width` wide, taking clicks as `action`.
    AccessoryDrawing layout(const AccessoryDrawing& label, double width, double pressed,
                            const AccessoryAction& action) const;
};

}  // namespace zelmor
