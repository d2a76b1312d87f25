/*
 * Lays out the time adjustments window as an `AccessoryDrawing` in a panel 360 wide whose height
 * follows its content: a header, one row per entry of `PrayerAdjustmentsView::rows()`, a divider
 * and two pill buttons. Each row reads its minutes through the entry's member pointer on the view.
 * It puts the label at the left and the offset text and minus/plus step buttons at the right. The
 * step actions carry the row's position in `rows()`, which the widget uses to find the value to
 * change.
 */
#include "PrayerAdjustmentsViewLayout.h"

#include "AccessoryPanel.h"
#include "AccessoryPanelStyle.h"
#include "AccessoryPillButton.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr TextStyle labelStyle{FontName::favoritBook, 15};
constexpr TextStyle offsetStyle{FontName::favoritMonoBook, 12, 0, true};
constexpr double rowInset = 12;
constexpr double rowSpacing = 12;
constexpr double labelWidth = 74;
constexpr double offsetWidth = 70;
constexpr double stepSize = 30;
constexpr double stepSpacing = 6;
constexpr double symbolSize = 10;

AccessoryDrawing stepButton(AccessorySymbol::Kind symbol, const AccessoryAction& action)
{
    // A 30 circle with the 10 symbol inset by (30 − 10) / 2 = 10 on each side; the whole circle's
    // frame is the control carrying the action.
    AccessoryDrawing step;
    step.size = {stepSize, stepSize};
    const Rect frame{0, 0, stepSize, stepSize};
    step.items.push_back(AccessoryShape{AccessoryShape::Kind::circle, frame, 0, Color::white(0.10), Color::white(0.12)});
    const double symbolOrigin = (stepSize - symbolSize) / 2;
    step.items.push_back(AccessorySymbol{symbol, {symbolOrigin, symbolOrigin, symbolSize, symbolSize}, Color::white(), 2});
    step.controls.push_back({frame, true, action});
    return step;
}

AccessoryDrawing row(std::string_view label, int minutes, int index, double width, const TextMeasurer& measurer)
{
    const double labelHeight = measurer.metrics(labelStyle).height();
    const double offsetHeight = measurer.metrics(offsetStyle).height();
    // The row is as tall as the tallest of the label line, the offset line and the 30 step button,
    // plus 12 above and below; with a 20-high label the button wins and the row is 54.
    const double contentHeight = std::max({labelHeight, offsetHeight, stepSize});
    AccessoryDrawing drawing;
    drawing.size = {width, contentHeight + 2 * rowInset};
    const double middle = drawing.size.height / 2;
    drawing.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, width, drawing.size.height}, 14,
                                           Color::white(0.08), Color::white(0.10)});
    // The label's frame is capped at `labelWidth` (74), however long the text measures.
    const double labelDrawn = std::min(measurer.width(label, labelStyle), labelWidth);
    drawing.items.push_back(PlacedText{std::string(label), labelStyle, Color::white(),
                                       {rowInset, middle - labelHeight / 2, labelDrawn, labelHeight}, 1});

    // Positions run right to left: plus sits 12 from the edge, minus 6 to its left, and the offset
    // text ends 12 before minus. For width 300: plusX = 258, minusX = 222, offsetRight = 210.
    const double plusX = width - rowInset - stepSize;
    const double minusX = plusX - stepSpacing - stepSize;
    const std::string offset = PrayerAdjustmentsView::offsetText(minutes);
    const double offsetDrawn = std::min(layoutLine(measurer, offset, offsetStyle).width, offsetWidth);
    const double offsetRight = minusX - rowSpacing;
    drawing.items.push_back(PlacedText{offset, offsetStyle, AccessoryPanelStyle::secondaryText,
                                       {offsetRight - offsetDrawn, middle - offsetHeight / 2, offsetDrawn, offsetHeight},
                                       1});
    drawing.append(stepButton(AccessorySymbol::Kind::minus, {"minus", index}), minusX, middle - stepSize / 2);
    drawing.append(stepButton(AccessorySymbol::Kind::plus, {"plus", index}), plusX, middle - stepSize / 2);
    return drawing;
}

AccessoryDrawing rows(const PrayerAdjustmentsView& view, double width, const TextMeasurer& measurer)
{
    AccessoryDrawing drawing;
    drawing.size.width = width;
    int index = 0;
    for (const PrayerAdjustmentsView::Row& entry : PrayerAdjustmentsView::rows()) {
        const AccessoryDrawing line = row(entry.label, view.*entry.value, index, width, measurer);
        // Rows are 8 apart with no gap above the first; `index` matches the entry's position in
        // `rows()`, the same index `perform` uses to find the value.
        drawing.append(line, 0, drawing.size.height + (index > 0 ? 8 : 0));
        drawing.size.height += line.size.height + (index > 0 ? 8 : 0);
        ++index;
    }
    return drawing;
}

AccessoryDrawing buttons(double width, const std::optional<AccessoryPress>& press, const TextMeasurer& measurer)
{
    // Both pills are laid out at height 42, which matches the fixed height of this button row.
    const AccessoryPillButton reset{"Reset", AccessoryPillButton::Variant::secondary, false, 42, {"reset"}};
    const AccessoryPillButton done{"Done", AccessoryPillButton::Variant::primary, false, 42, {"done"}};
    const AccessoryDrawing resetPill = reset.layout(width, AccessoryDrawing::pressProgress(press, reset.action), measurer);
    const AccessoryDrawing donePill = done.layout(width, AccessoryDrawing::pressProgress(press, done.action), measurer);
    AccessoryDrawing drawing;
    drawing.size = {width, 42};
    drawing.append(resetPill, 0, 0);
    // Reset is flush left and Done flush right, using the width Done's own layout reports.
    drawing.append(donePill, width - donePill.size.width, 0);
    return drawing;
}

}  // namespace

AccessoryDrawing layoutPrayerAdjustmentsView(const PrayerAdjustmentsView& view,
                                             const std::optional<AccessoryPress>& press,
                                             const TextMeasurer& measurer)
{
    // No height is given, so the panel's height follows the rows instead of being fixed.
    const AccessoryPanel panel{360, std::nullopt, 30};
    const double width = panel.contentWidth();
    return panel.layout({
        {AccessoryHeader{"Time Adjustments", "Offset each prayer time by a number of minutes."}.layout(width, measurer), {}},
        {rows(view, width, measurer), {}},
        {AccessoryDivider{}.layout(width), {}},
        {buttons(width, press, measurer), {}},
    });
}

}  // namespace zelmor
