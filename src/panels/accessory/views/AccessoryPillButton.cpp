/*
 * Draws pill buttons and list rows: each builds a shape, places its label, scales the whole
 * drawing about its centre by the press progress, then adds a control over the unscaled frame.
 * Colours come from the style by variant, blended linearly between the up and down look by the
 * same progress.
 */
#include "AccessoryPillButton.h"

#include "AccessoryPanelStyle.h"
#include "core/UnicodeText.h"

#include <algorithm>

namespace zelmor {

namespace {

using Variant = AccessoryPillButton::Variant;

// Linear blend: mix(1, 0.98, 0.5) is 0.99.
double mix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

Color withAlpha(Color color, double alpha)
{
    color.alpha = alpha;
    return color;
}

}  // namespace

double AccessoryPillButton::width(double offered, const TextMeasurer& measurer) const
{
    if (fullWidth)
        return offered;
    // Measured on the capitalised title, the text actually drawn.
    const double natural = measurer.width(upperCased(title), labelStyle) + 2 * AccessoryPillButtonStyle::horizontalInset;
    return std::min(natural, offered);
}

AccessoryDrawing AccessoryPillButton::layout(double offered, double pressed, const TextMeasurer& measurer) const
{
    const AccessoryPillButtonStyle style{variant, fullWidth, height};
    AccessoryDrawing pill;
    pill.size = {width(offered, measurer), height};
    const Rect frame{0, 0, pill.size.width, height};
    pill.items.push_back(AccessoryShape{AccessoryShape::Kind::capsule, frame, 0, style.fill(pressed), style.border()});

    const std::string label = upperCased(title);
    // A full-width pill offers the label its whole width; others keep 18 at each side.
    const double room = pill.size.width - (fullWidth ? 0 : 2 * AccessoryPillButtonStyle::horizontalInset);
    const double labelWidth = measurer.width(label, labelStyle);
    // A label too wide shrinks, never below 0.85: width 120 in room 100 scales to 0.85, drawn 102,
    // then capped to 100.
    const double scale = labelWidth > room ? std::max(minimumScale, room / labelWidth) : 1;
    const double drawnWidth = std::min(labelWidth * scale, room);
    // The line height shrinks with the label so it stays vertically centred.
    const double lineHeight = measurer.metrics(labelStyle).height() * scale;
    pill.items.push_back(PlacedText{label, labelStyle, style.textColor(),
                                    {(pill.size.width - drawnWidth) / 2, (height - lineHeight) / 2, drawnWidth,
                                     lineHeight},
                                    scale});
    // The control is added after scaling and keeps the unscaled frame, so clicks still land on the
    // full pill while it shrinks.
    pill.scale(mix(1, AccessoryPillButtonStyle::pressedScale, pressed));
    pill.controls.push_back({frame, false, action});
    return pill;
}

Color AccessoryPillButtonStyle::textColor() const
{
    switch (variant) {
    case Variant::primary: return AccessoryPanelStyle::background;
    case Variant::secondary: return Color::white();
    case Variant::ghost: return AccessoryPanelStyle::secondaryText;
    }
    // Reached only for a value outside the enum.
    return Color::white();
}

Color AccessoryPillButtonStyle::fill(double pressed) const
{
    switch (variant) {
    // Primary fades from opaque to alpha 0.82 as it is pressed.
    case Variant::primary: return withAlpha(AccessoryPanelStyle::primaryFill, mix(1.0, 0.82, pressed));
    case Variant::secondary: return Color::white(mix(0.10, 0.16, pressed));
    case Variant::ghost: return Color::white(mix(0, 0.10, pressed));
    }
    return Color::white(0);
}

Color AccessoryPillButtonStyle::border() const
{
    return variant == Variant::secondary ? Color::white(0.14) : Color{0, 0, 0, 0};
}

AccessoryDrawing AccessoryRowButtonStyle::layout(const AccessoryDrawing& label, double width, double pressed,
                                                 const AccessoryAction& action) const
{
    AccessoryDrawing row;
    // Row height is the label's plus 14 above and below.
    row.size = {width, label.size.height + 2 * inset};
    const Rect frame{0, 0, width, row.size.height};
    row.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, frame, 14, Color::white(mix(0.08, 0.14, pressed)),
                                       Color::white(0.10)});
    row.append(label, inset, inset);
    row.scale(mix(1, pressedScale, pressed));
    row.controls.push_back({frame, false, action});
    return row;
}

}  // namespace zelmor
