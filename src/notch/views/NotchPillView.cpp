/*
 * Paints the collapsed pill: it lays it out for the current second line and, while a cross-fade
 * runs, again for the previous one, then draws the artwork, the countdown, both lines at
 * complementary opacities and the update dot. Each piece is skipped when its frame, widened by a
 * margin, misses the exposed area.
 */
#include "NotchPillView.h"

#include "PlacedText.h"
#include "QtPainting.h"
#include "TextPainting.h"

#include <QPainter>

namespace zelmor {

namespace {

// Glyphs reach a little beyond their line's box (antialiasing, accents, overhangs).
constexpr double inkMargin = 3;

}  // namespace

void NotchPillView::paint(QPainter& painter, QPointF origin, const NotchPillProgress& progress,
                          const QtTextMeasurer& measurer, const PrayerArtwork& artwork,
                          const std::optional<QRectF>& exposed) const
{
    // Moves the exposed rectangle into the pill's coordinates, where the layout's frames are.
    const std::optional<QRectF> area = exposed ? std::optional(exposed->translated(-origin)) : std::nullopt;
    const auto shows = [&area](const Rect& frame, double margin) {
        return !area || area->intersects(toQt(frame).adjusted(-margin, -margin, margin, margin));
    };
    const NotchPillLayout layout = layoutNotchPill(configuration, progress, measurer);
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    if (shows(layout.artwork, 1)) {
        // A copy, so the layout's size and radius never change the stored configuration.
        PrayerImageConfiguration image = leadingContent;
        image.size = layout.artwork.width;
        image.cornerRadius = layout.artworkCornerRadius;
        paintPrayerImage(painter, layout.artwork, image, artwork);
    }
    if (shows(layout.countdown.frame, inkMargin))
        paintText(painter, layout.countdown, measurer);
    if (hoverTextProgress < 1) {
        NotchPillConfiguration previous = configuration;
        previous.hoverText = previousHoverText;
        // The old line is laid out on its own because its width, and so its centred position,
        // differs from the new one's.
        const NotchPillLayout before = layoutNotchPill(previous, progress, measurer);
        if (shows(before.hoverText.frame, inkMargin))
            paintText(painter, before.hoverText, measurer, before.hoverTextOpacity * (1 - hoverTextProgress));
    }
    if (shows(layout.hoverText.frame, inkMargin))
        paintText(painter, layout.hoverText, measurer, layout.hoverTextOpacity * hoverTextProgress);
    if (layout.updateDot && shows(*layout.updateDot, 1)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQt(Color::systemBlue()));
        painter.drawEllipse(toQt(*layout.updateDot));
    }
    painter.restore();
}

}  // namespace zelmor
