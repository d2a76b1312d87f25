#pragma once

#include "notch/views/PlacedText.h"

#include <QObject>
#include <QRectF>
#include <QTimer>

class QPainter;
class QWidget;

namespace zelmor {

// A small indeterminate activity indicator: eight spokes whose brightness turns a step every
// 80 ms. It repaints its owner only while the owner draws it and is shown, so a spinner left in a
// hidden or finished view never wakes the application. Main thread only; the owner outlives it.
class TurningSpinner final : public QObject {
public:
    explicit TurningSpinner(QWidget& owner);

    // Whether the owner's last layout draws the spinner.
    void setDrawn(bool drawn);
    bool isTurning() const { return timer_.isActive(); }
    void paint(QPainter& painter, const QRectF& frame, const Color& color) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTimer();

    QWidget& owner_;
    QTimer timer_;
    bool drawn_ = false;
    int phase_ = 0;
};

}  // namespace zelmor
