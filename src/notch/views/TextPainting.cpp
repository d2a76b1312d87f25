#include "TextPainting.h"

#include "QtPainting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace zelmor {

void paintText(QPainter& painter, const PlacedText& text, const QtTextMeasurer& measurer, double opacity)
{
    Color color = text.color;
    color.alpha *= opacity;
    if (color.alpha <= 0 || text.text.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(measurer.font(text.style));
    painter.setPen(toQt(color));
    painter.translate(text.frame.x, text.frame.y);
    painter.scale(text.scale, text.scale);
    const double room = text.frame.width / text.scale;
    const double baseline = measurer.metrics(text.style).ascent;
    const TextLine line = layoutLine(measurer, text.text, text.style);
    if (line.width > room + 0.5) {
        const QFontMetricsF metrics(painter.font());
        painter.drawText(QPointF(0, baseline),
                         metrics.elidedText(QString::fromStdString(text.text), Qt::ElideRight, room));
    } else {
        // Laid out once and kept: a frame then only places the glyphs. A laid-out text's origin
        // is its line's top, one ascent above the baseline.
        for (const TextPiece& piece : line.pieces)
            painter.drawStaticText(QPointF(piece.x, 0), measurer.laidOut(piece.text, text.style));
    }
    painter.restore();
}

}  // namespace zelmor
