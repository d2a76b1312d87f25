/*
 * Draws a small QR-code glyph. layoutQRCodeSymbol places three finder rings with their dots and
 * five corner modules on a 16-unit grid scaled to a side. render paints that layout with rounded
 * corners into a transparent pixmap. qrCodeSymbolIcon renders it at 16, 24, 32 and 48 pixels in
 * the palette's active and disabled text colours.
 */
#include "QRCodeSymbol.h"

#include "notch/views/CornerRadii.h"
#include "notch/views/QtPainting.h"
#include "notch/views/RoundedPath.h"

#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace zelmor {

namespace {

constexpr double grid = 16;
constexpr double finderSide = 7;
constexpr double ring = 1.5;
constexpr double dot = 2;
constexpr double module = 2;
// The fourth corner's modules, like the five of a die.
constexpr std::array<std::array<double, 2>, 5> moduleOrigins{{{9, 9}, {14, 9}, {11.5, 11.5}, {9, 14}, {14, 14}}};

QPixmap render(int pixels, const QColor& color)
{
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pixel's margin on every side at 16, as a symbol keeps within its box.
    const double margin = pixels / grid;
    painter.translate(margin, margin);
    const double unit = (pixels - 2 * margin) / grid;
    const QRCodeSymbolLayout layout = layoutQRCodeSymbol(pixels - 2 * margin);
    for (std::size_t i = 0; i < layout.finders.size(); ++i) {
        const Rect& outer = layout.finders[i];
        const Rect inner{outer.x + layout.ringWidth, outer.y + layout.ringWidth, outer.width - 2 * layout.ringWidth,
                         outer.height - 2 * layout.ringWidth};
        // The inner rounded rect, filled odd-even within the outer one, cuts a hole and leaves a
        // ring.
        QPainterPath finder = roundedPath(outer, CornerRadii::all(2 * unit));
        finder.addPath(roundedPath(inner, CornerRadii::all(unit / 2)));
        finder.setFillRule(Qt::OddEvenFill);
        painter.fillPath(finder, color);
        painter.fillPath(roundedPath(layout.finderDots[i], CornerRadii::all(unit / 2)), color);
    }
    for (const Rect& square : layout.modules)
        painter.fillPath(roundedPath(square, CornerRadii::all(unit / 2)), color);
    return pixmap;
}

}  // namespace

QRCodeSymbolLayout layoutQRCodeSymbol(double side)
{
    const double unit = side / grid;
    const auto scaled = [unit](double x, double y, double width, double height) {
        return Rect{x * unit, y * unit, width * unit, height * unit};
    };
    // far is 9, so the finders span 0–7 and 9–16 with a 2-unit gap. dotInset is 2.5, so each dot
    // spans 2.5–4.5, centred in its ring.
    const double far = grid - finderSide;
    const double dotInset = (finderSide - dot) / 2;
    QRCodeSymbolLayout layout;
    layout.ringWidth = ring * unit;
    layout.finders = {scaled(0, 0, finderSide, finderSide), scaled(far, 0, finderSide, finderSide),
                      scaled(0, far, finderSide, finderSide)};
    layout.finderDots = {scaled(dotInset, dotInset, dot, dot), scaled(far + dotInset, dotInset, dot, dot),
                         scaled(dotInset, far + dotInset, dot, dot)};
    for (const auto& [x, y] : moduleOrigins)
        layout.modules.push_back(scaled(x, y, module, module));
    return layout;
}

QIcon qrCodeSymbolIcon(const QPalette& palette)
{
    QIcon icon;
    for (int pixels : {16, 24, 32, 48}) {
        icon.addPixmap(render(pixels, palette.color(QPalette::Active, QPalette::Text)), QIcon::Normal);
        icon.addPixmap(render(pixels, palette.color(QPalette::Disabled, QPalette::Text)), QIcon::Disabled);
    }
    return icon;
}

}  // namespace zelmor
