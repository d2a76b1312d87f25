#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <array>
#include <vector>

class QIcon;
class QPalette;

namespace zelmor {

// Our own small QR-code glyph for the menu entry that waits for the phone (icon themes have
// none): three finder squares, each a ring around a dot, and a few modules in the fourth
// corner, on a grid of 16 units scaled to `side`.
struct QRCodeSymbolLayout {
    std::array<Rect, 3> finders;  // the rings' outer edges
    double ringWidth = 0;
    std::array<Rect, 3> finderDots;
    std::vector<Rect> modules;
};

QRCodeSymbolLayout layoutQRCodeSymbol(double side);

// The glyph as a menu icon in the palette's text colours, enabled and disabled, sharp at every
// scale a menu asks for.
QIcon qrCodeSymbolIcon(const QPalette& palette);

}  // namespace zelmor
