/*
 * Builds the accessory card: children are stacked in a column inside the insets, any spare height
 * of a fixed-height panel shared equally among flexible children, between a background shape and a
 * border shape painted last over them.
 */
#include "AccessoryPanel.h"

#include "AccessoryPanelStyle.h"
#include "AccessoryText.h"

#include <algorithm>

namespace zelmor {

double AccessoryPanel::naturalHeight(const std::vector<Child>& children) const
{
    // n children have n-1 gaps: three children add 36.
    double fixedHeight = children.empty() ? 0 : spacing * static_cast<double>(children.size() - 1);
    for (const Child& child : children) {
        if (!child.flexible)
            fixedHeight += child.drawing.size.height;
    }
    return topInset + fixedHeight + bottomInset;
}

AccessoryDrawing AccessoryPanel::layout(const std::vector<Child>& children) const
{
    const auto flexibleCount =
        static_cast<int>(std::count_if(children.begin(), children.end(), [](const Child& child) {
            return static_cast<bool>(child.flexible);
        }));
    const double natural = naturalHeight(children);
    const double panelHeight = height.value_or(natural);
    const double spare = panelHeight - natural;
    // A negative spare gives flexible children no height, and the content then runs past the
    // bottom.
    const double flexibleHeight = flexibleCount > 0 ? std::max(spare, 0.0) / flexibleCount : 0;

    AccessoryDrawing panel;
    panel.size = {width, panelHeight};
    const Rect frame{0, 0, width, panelHeight};
    // Background first so every child paints over it; the border is appended after the children so
    // it stays on top.
    panel.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, frame, AccessoryPanelStyle::cornerRadius,
                                         AccessoryPanelStyle::background, {0, 0, 0, 0}});
    // Content that does not fill the frame, or overflows it, is centred in it.
    double y = topInset + (flexibleCount == 0 || spare < 0 ? spare / 2 : 0);
    for (const Child& child : children) {
        const AccessoryDrawing drawing =
            child.flexible ? child.flexible({contentWidth(), flexibleHeight}) : child.drawing;
        panel.append(drawing, sideInset, y);
        y += (child.flexible ? flexibleHeight : drawing.size.height) + spacing;
    }
    panel.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, frame, AccessoryPanelStyle::cornerRadius,
                                         {0, 0, 0, 0}, AccessoryPanelStyle::border});
    return panel;
}

AccessoryDrawing AccessoryHeader::layout(double width, const TextMeasurer& measurer) const
{
    AccessoryDrawing header = layoutText(measurer, title, titleStyle, Color::white(), width, 2);
    header.size.width = width;
    if (!subtitle)
        return header;
    const AccessoryDrawing lines =
        layoutText(measurer, *subtitle, subtitleStyle, AccessoryPanelStyle::secondaryText, width, 3);
    // The subtitle starts 8 below the title's laid-out height, and the header's height then covers
    // both.
    const double top = header.size.height + 8;
    header.append(lines, 0, top);
    header.size.height = top + lines.size.height;
    return header;
}

AccessoryDrawing AccessoryDivider::layout(double width) const
{
    AccessoryDrawing divider;
    divider.size = {width, 1};
    divider.items.push_back(
        AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, width, 1}, 0, Color::white(0.12), {0, 0, 0, 0}});
    return divider;
}

}  // namespace zelmor
