#include "QtPainting.h"

#include <QPainter>

namespace zelmor {

QImage tinted(const QImage& templateImage, const QColor& tint)
{
    if (templateImage.isNull())
        return {};
    QImage image = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    return image;
}

}  // namespace zelmor
