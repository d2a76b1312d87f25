#pragma once

#include "AccessoryDrawing.h"
#include "TurningSpinner.h"
#include "async/Executor.h"
#include "notch/AnimatedValue.h"
#include "notch/Animator.h"
#include "notch/views/QtTextMeasurer.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace zelmor {

// Paints an accessory drawing and turns clicks on its controls into actions. The drawing comes
// from a layout function, called again by refresh() and at every frame of a press animation, with
// the pressed control's progress; the widget keeps the drawing's size. A press outside every
// control is left to the parent widgets.
class AccessoryCanvas : public QWidget {
public:
    using Layout = std::function<AccessoryDrawing(const std::optional<AccessoryPress>& press)>;

    AccessoryCanvas(const QtTextMeasurer& measurer, Executor& executor, QWidget* parent = nullptr);

    void setLayout(Layout layout);
    // Called with the action of a control clicked (pressed and released inside it).
    void setOnAction(std::function<void(const AccessoryAction&)> onAction) { onAction_ = std::move(onAction); }
    // Called after each layout, so the owner can place its child widgets.
    void setOnLayout(std::function<void(const AccessoryDrawing&)> onLayout) { onLayout_ = std::move(onLayout); }
    void setImage(AccessoryImage::Source source, std::optional<QImage> image);

    // Lays out again now, without painting.
    const AccessoryDrawing& relayout();
    // Lays out again and paints: after the state the layout reads has changed.
    void refresh();
    const AccessoryDrawing& drawing() const { return drawing_; }
    // A drawn spinner turns (repaints every 80 ms) only while the canvas is shown.
    bool isSpinnerTurning() const { return spinner_.isTurning(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintItem(class QPainter& painter, const AccessoryItem& item) const;
    void animatePress(double target);
    std::optional<AccessoryPress> currentPress() const;

    const QtTextMeasurer& measurer_;
    Layout layout_;
    std::function<void(const AccessoryAction&)> onAction_;
    std::function<void(const AccessoryDrawing&)> onLayout_;
    std::map<AccessoryImage::Source, QImage> images_;
    AccessoryDrawing drawing_;
    std::optional<AccessoryAction> pressed_;
    AnimatedValue pressProgress_;
    Animator animator_;
    TurningSpinner spinner_;
};

}  // namespace zelmor
