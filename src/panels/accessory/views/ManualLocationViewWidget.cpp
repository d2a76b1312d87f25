/*
 * Puts three Qt pieces together: a canvas that draws the window, a `QLineEdit`, and a
 * `QScrollArea` holding a second canvas for the result list. The canvas reports each drawing to
 * `place`, which sizes this widget to the canvas and moves the line edit and scroll area onto the
 * drawing's `textField` and `scrollArea` rects. Text edits go to the view's `queryDidChange`.
 * Changes to results, the searching flag or `noResults` refresh both canvases, and the list's
 * "select" actions pick a result by index.
 */
#include "ManualLocationViewWidget.h"

#include "ManualLocationViewLayout.h"
#include "notch/views/QtPainting.h"

namespace zelmor {

ManualLocationViewWidget::ManualLocationViewWidget(std::shared_ptr<ManualLocationView> view,
                                                   const QtTextMeasurer& measurer, Executor& executor,
                                                   QWidget* parent)
    : QWidget(parent),
      view_(std::move(view)),
      canvas_(new AccessoryCanvas(measurer, executor, this)),
      field_(new QLineEdit(this)),
      scroll_(new QScrollArea(this)),
      list_(new AccessoryCanvas(measurer, executor))
{
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Search city"));
    field_->setFont(measurer.font({FontName::favoritBook, 14}));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::PlaceholderText, toQt(Color::white(0.3)));
    field_->setPalette(palette);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { view_->queryDidChange(text.toStdString()); });

    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll_->setWidget(list_);
    scroll_->hide();

    list_->setLayout([this, &measurer](const std::optional<AccessoryPress>& press) {
        // Uses the scroll area's current width, which is why `place` refreshes the list when that
        // geometry changes.
        return layoutManualLocationResults(view_->results.get(), scroll_->width(), press, measurer);
    });
    list_->setOnAction([this](const AccessoryAction& action) {
        const auto& results = view_->results.get();
        // The index is checked against the results as they are now, so a stale or malformed action
        // selects nothing.
        if (action.name == "select" && action.index >= 0 && action.index < static_cast<int>(results.size()))
            view_->selectResult(results[static_cast<std::size_t>(action.index)]);
    });

    canvas_->setOnLayout([this](const AccessoryDrawing& drawing) { place(drawing); });
    canvas_->setLayout([this, &measurer](const std::optional<AccessoryPress>&) {
        return layoutManualLocationView(
            {view_->isSearching.get(), view_->noResults.get(), !view_->results.get().empty()}, measurer);
    });

    const auto redraw = [this](const auto&) {
        canvas_->refresh();
        list_->refresh();
    };
    resultsObservation_ = view_->results.observe(redraw);
    searchingObservation_ = view_->isSearching.observe(redraw);
    noResultsObservation_ = view_->noResults.observe(redraw);
}

void ManualLocationViewWidget::place(const AccessoryDrawing& drawing)
{
    // The widget takes the canvas's size as a fixed size, so the window follows the layout.
    setFixedSize(canvas_->size());
    if (drawing.textField)
        field_->setGeometry(toQtPixels(*drawing.textField));
    if (!drawing.scrollArea) {
        scroll_->hide();
        return;
    }
    const QRect area = toQtPixels(*drawing.scrollArea);
    // The list is refreshed only when the area actually moves or resizes, so it relays out at the
    // new width without redoing it on every layout pass.
    if (scroll_->geometry() != area) {
        scroll_->setGeometry(area);
        list_->refresh();
    }
    scroll_->show();
}

}  // namespace zelmor
