#pragma once

#include "PlacedText.h"
#include "QtTextMeasurer.h"

class QPainter;

namespace zelmor {

// Draws a placed text with the measurer's fonts: its pieces (equal-width digits) on the baseline
// of its frame, shrunk by its scale, cut with an ellipsis when wider than its frame, its colour's
// alpha times `opacity`.
void paintText(QPainter& painter, const PlacedText& text, const QtTextMeasurer& measurer, double opacity = 1);

}  // namespace zelmor
