/*
 * Animates an eight-spoke activity indicator painted into its owner widget. A `QTimer` advances
 * `phase_` every 80 ms and asks the owner to repaint; `paint` sets each spoke's alpha from its
 * distance to the phase. The timer runs only while the last `setDrawn` was true and the owner is
 * visible. An event filter on the owner re-checks this on show and hide.
 */
#include "TurningSpinner.h"

#include "notch/views/QtPainting.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace zelmor {

namespace {

constexpr int spokes = 8;
constexpr int stepMilliseconds = 80;

}  // namespace

TurningSpinner::TurningSpinner(QWidget& owner) : owner_(owner)
{
    timer_.setInterval(stepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % spokes;
        owner_.update();
    });
    owner_.installEventFilter(this);
}

void TurningSpinner::setDrawn(bool drawn)
{
    drawn_ = drawn;
    updateTimer();
}

bool TurningSpinner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        updateTimer();
    // Returning false leaves the show or hide event to the owner's normal handling.
    return false;
}

void TurningSpinner::updateTimer()
{
    if (drawn_ && owner_.isVisible()) {
        if (!timer_.isActive())
            timer_.start();
    } else {
        timer_.stop();
    }
}

// The spoke at the phase is the brightest; the others fade behind it down to a quarter.
void TurningSpinner::paint(QPainter& painter, const QRectF& frame, const Color& color) const
{
    painter.save();
    painter.translate(frame.center());
    const double radius = std::min(frame.width(), frame.height()) / 2;
    for (int spoke = 0; spoke < spokes; ++spoke) {
        QColor shade = toQt(color);
        // Example, phase 3: spoke 3 gives trail 0 and alpha 0.25 × color.alpha; spoke 2 gives (2 +
        // 8 − 3) % 8 = 7, trail 1, full alpha.
        const double trail = double((spoke + spokes - phase_) % spokes) / (spokes - 1);
        shade.setAlphaF(float(color.alpha * (0.25 + 0.75 * trail)));
        painter.setPen(QPen(shade, radius * 0.22, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.5), QPointF(0, -radius * 0.95));
        painter.rotate(360.0 / spokes);
    }
    painter.restore();
}

}  // namespace zelmor
