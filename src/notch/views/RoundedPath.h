#pragma once

#include "CornerRadii.h"
#include "platform/desktop/ScreenDescription.h"

#include <QPainterPath>

namespace zelmor {

// A rectangle with continuous ("squircle") corners of the given radii: each corner's curve
// starts 1.28 radii from the corner and bends gradually into it. Where an edge has no room for
// that, the corner is a circular arc, its radius cut to half the shorter edge.
QPainterPath roundedPath(const Rect& rect, const CornerRadii& radii);

}  // namespace zelmor
