#pragma once

#include "NotchPillLayout.h"
#include "PrayerArtwork.h"
#include "PrayerImage.h"
#include "QtTextMeasurer.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace zelmor {

// The collapsed face of the notch: the artwork left of the notch, the countdown right of it,
// the second line under it in the hover form, the update dot. It draws no background: the
// black shape is the root view's.
struct NotchPillView {
    NotchPillConfiguration configuration;
    PrayerImageConfiguration leadingContent;  // size and radius come from the layout
    // The second line's text before its last change, fading out while the new one fades in.
    std::string previousHoverText;
    double hoverTextProgress = 1;

    // Paints the pill with its top-left corner at `origin`, at the animations' `progress`. Only
    // what reaches into `exposed` (in the painter's coordinates, everything when absent) is drawn:
    // the rest would be clipped away, at the cost of laying out and rasterising it.
    void paint(QPainter& painter, QPointF origin, const NotchPillProgress& progress, const QtTextMeasurer& measurer,
               const PrayerArtwork& artwork, const std::optional<QRectF>& exposed = std::nullopt) const;
};

}  // namespace zelmor
