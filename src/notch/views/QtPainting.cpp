#include "QtPainting.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace zelmor {

QImage readPng(const QString& path)
{
    // Opened here: given a file it cannot open, the reader warns on standard error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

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
