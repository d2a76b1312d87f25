#pragma once

#include "AccessoryCanvas.h"
#include "panels/accessory/ManualLocationView.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

#include <memory>

namespace zelmor {

// The city search window's content: the canvas, the search field placed by the layout, and the
// list of places in a scroll area without scroll bars. Typing feeds the view's debounced search;
// clicking a place selects it.
class ManualLocationViewWidget final : public QWidget {
public:
    ManualLocationViewWidget(std::shared_ptr<ManualLocationView> view, const QtTextMeasurer& measurer,
                             Executor& executor, QWidget* parent = nullptr);

    QLineEdit& searchField() { return *field_; }
    AccessoryCanvas& canvas() { return *canvas_; }
    AccessoryCanvas& list() { return *list_; }
    QScrollArea& scrollArea() { return *scroll_; }

private:
    void place(const AccessoryDrawing& drawing);

    std::shared_ptr<ManualLocationView> view_;
    AccessoryCanvas* canvas_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    AccessoryCanvas* list_;
    Subscription resultsObservation_;
    Subscription searchingObservation_;
    Subscription noResultsObservation_;
};

}  // namespace zelmor
