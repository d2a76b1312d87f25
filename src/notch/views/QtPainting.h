#pragma once

#include "PlacedText.h"
#include "platform/desktop/ScreenDescription.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cmath>

namespace zelmor {

// What the views share to paint their layouts' values with Qt.

inline QRectF toQt(const Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

// In whole pixels, for a child widget's geometry: origin and size each rounded to the nearest.
inline QRect toQtPixels(const Rect& rect)
{
    return {static_cast<int>(std::lround(rect.x)), static_cast<int>(std::lround(rect.y)),
            static_cast<int>(std::lround(rect.width)), static_cast<int>(std::lround(rect.height))};
}

inline QColor toQt(const Color& color)
{
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

// Our own PNG file (or resource); a null image when it is missing, unreadable or not a regular
// file (a FIFO there never holds the thread). Read by Qt's built-in reader alone: guessing the
// format would load every image plugin to ask it.
QImage readPng(const QString& path);

// A template image's shape filled with `tint` (its colours dropped, its alpha kept); a null
// image stays null.
QImage tinted(const QImage& templateImage, const QColor& tint);

}  // namespace zelmor
