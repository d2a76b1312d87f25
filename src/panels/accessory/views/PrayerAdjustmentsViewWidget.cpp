/*
 * Wraps a `PrayerAdjustmentsView` in a canvas whose layout reads `view_` on each refresh. Canvas
 * actions go to `perform`, which steps one offset through a member pointer, resets all offsets, or
 * saves. Offsets are reloaded every time the widget is shown, and Return or Enter saves.
 */
#include "PrayerAdjustmentsViewWidget.h"

#include "PrayerAdjustmentsViewLayout.h"

#include <QKeyEvent>

namespace zelmor {

PrayerAdjustmentsViewWidget::PrayerAdjustmentsViewWidget(PrayerAdjustmentsView view, const QtTextMeasurer& measurer,
                                                         Executor& executor, QWidget* parent)
    : AccessoryCanvas(measurer, executor, parent), view_(std::move(view))
{
    // Strong focus lets the widget take keyboard focus so Return and Enter reach `keyPressEvent`.
    setFocusPolicy(Qt::StrongFocus);
    setLayout([this, &measurer](const std::optional<AccessoryPress>& press) {
        return layoutPrayerAdjustmentsView(view_, press, measurer);
    });
    setOnAction([this](const AccessoryAction& action) { perform(action); });
}

void PrayerAdjustmentsViewWidget::showEvent(QShowEvent* event)
{
    view_.loadOffsets();
    refresh();
    AccessoryCanvas::showEvent(event);
}

void PrayerAdjustmentsViewWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return view_.save();
    AccessoryCanvas::keyPressEvent(event);
}

void PrayerAdjustmentsViewWidget::perform(const AccessoryAction& action)
{
    const auto& rows = PrayerAdjustmentsView::rows();
    if ((action.name == "minus" || action.name == "plus") && action.index >= 0
        && action.index < static_cast<int>(rows.size())) {
        int& value = view_.*rows[static_cast<std::size_t>(action.index)].value;
        action.name == "minus" ? PrayerAdjustmentsView::decrement(value) : PrayerAdjustmentsView::increment(value);
    } else if (action.name == "reset") {
        view_.resetOffsets();
    } else if (action.name == "done") {
        // Saving returns without a refresh; stepping, reset and unrecognised actions all fall
        // through to `refresh`.
        return view_.save();
    }
    refresh();
}

}  // namespace zelmor
