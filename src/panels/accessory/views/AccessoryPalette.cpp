#include "AccessoryPalette.h"

#include "AccessoryPanelStyle.h"
#include "notch/views/QtPainting.h"

#include <utility>

namespace zelmor {

namespace {

constexpr double highlightOpacity = 0.12;

// `color` laid over the background, opaque: a style may draw a highlight and its outline one over
// the other, and translucent they would not read as one row.
QColor overBackground(const Color& color)
{
    const Color& under = AccessoryPanelStyle::background;
    const auto mix = [&](double top, double bottom) { return top * color.alpha + bottom * (1 - color.alpha); };
    return toQt(Color{mix(color.red, under.red), mix(color.green, under.green), mix(color.blue, under.blue), 1});
}

}  // namespace

QPalette accessoryPalette(QPalette base)
{
    base.setColor(QPalette::Window, toQt(AccessoryPanelStyle::background));
    base.setColor(QPalette::WindowText, Qt::white);
    return base;
}

QPalette accessoryMenuPalette(QPalette base)
{
    base = accessoryPalette(std::move(base));
    const QColor background = toQt(AccessoryPanelStyle::background);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button})
        base.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        base.setColor(role, Qt::white);
    base.setColor(QPalette::Highlight, overBackground(Color::white(highlightOpacity)));
    const QColor faint = overBackground(AccessoryPanelStyle::tertiaryText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        base.setColor(QPalette::Disabled, role, faint);
    // Styles etch disabled text with this under it: white would stand out more than the text.
    base.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return base;
}

}  // namespace zelmor
