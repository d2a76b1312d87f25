#include "NotchPillView.h"

#include "PlacedText.h"
#include "QtPainting.h"
#include "TextPainting.h"

#include <QPainter>

namespace zelmor {

void NotchPillView::paint(QPainter& painter, QPointF origin, const NotchPillProgress& progress,
                          const QtTextMeasurer& measurer, const PrayerArtwork& artwork) const
{
    const NotchPillLayout layout = layoutNotchPill(configuration, progress, measurer);
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    PrayerImageConfiguration image = leadingContent;
    image.size = layout.artwork.width;
    image.cornerRadius = layout.artworkCornerRadius;
    paintPrayerImage(painter, layout.artwork, image, artwork);
    paintText(painter, layout.countdown, measurer);
    if (hoverTextProgress < 1) {
        NotchPillConfiguration previous = configuration;
        previous.hoverText = previousHoverText;
        const NotchPillLayout before = layoutNotchPill(previous, progress, measurer);
        paintText(painter, before.hoverText, measurer, before.hoverTextOpacity * (1 - hoverTextProgress));
    }
    paintText(painter, layout.hoverText, measurer, layout.hoverTextOpacity * hoverTextProgress);
    if (layout.updateDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQt(Color::systemBlue()));
        painter.drawEllipse(toQt(*layout.updateDot));
    }
    painter.restore();
}

}  // namespace zelmor
