#include "QtPainting.h"

#include "platform/files/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <optional>
#include <stdexcept>
#include <string>

namespace zelmor {

namespace {

// Our pictures are some 50 KB; one far larger is none of ours.
constexpr std::uintmax_t largestPngBytes = 16 << 20;

// The file's bytes, none when it cannot be read. Read here: given a file it cannot open, Qt's
// reader warns on standard error.
std::optional<QByteArray> pngBytes(const QString& path)
{
    if (path.startsWith(u':')) {
        QFile resource(path);  // compiled into the program: nothing else can stand at its name
        if (!resource.open(QIODevice::ReadOnly))
            return std::nullopt;
        return resource.readAll();
    }
    try {
        const std::string bytes = readRegularFile(QFile::encodeName(path).toStdString(), largestPngBytes);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace

QImage readPng(const QString& path)
{
    auto bytes = pngBytes(path);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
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
