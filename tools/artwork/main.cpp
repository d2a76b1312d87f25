// Draws the "zelmor-logo" template (one colour on transparent, tinted when drawn), the
// "onboarding-location" picture and the application icon, and writes them as PNG files: the first
// two into the folder given, the icon at each size under icons/hicolor/<size>x<size>/apps of it.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// A crescent opening to the right with a five-pointed star in its mouth, on a square canvas.
QImage logo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);

    QPainterPath outer;
    outer.addEllipse(QPointF(46, 50), 42, 42);
    QPainterPath bite;
    bite.addEllipse(QPointF(60, 44), 35, 35);
    painter.fillPath(outer.subtracted(bite), Qt::black);

    QPainterPath star;
    const QPointF centre(70, 47);
    for (int point = 0; point < 10; ++point) {
        const double radius = point % 2 == 0 ? 15 : 6.2;
        const double angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
        const QPointF corner(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        point == 0 ? star.moveTo(corner) : star.lineTo(corner);
    }
    star.closeSubpath();
    painter.fillPath(star, Qt::black);
    return image;
}

// The application icon: the logo in white on a rounded night-blue square.
QImage icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = size / 16.0;
    const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient night(square.topLeft(), square.bottomRight());
    night.setColorAt(0, QColor(36, 44, 74));
    night.setColorAt(1, QColor(12, 14, 28));
    painter.setPen(Qt::NoPen);
    painter.setBrush(night);
    painter.drawRoundedRect(square, size * 0.22, size * 0.22);

    QImage mark = logo(size);
    QPainter tint(&mark);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mark.rect(), Qt::white);
    tint.end();
    const double inset = size * 0.2;
    painter.drawImage(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), mark);
    return image;
}

bool writeIcons(const QString& folder)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString sizeFolder = QString("%1/icons/hicolor/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(sizeFolder) || !icon(size).save(sizeFolder + "/com.zelmor.prayer.png"))
            return false;
    }
    return true;
}

// A map pin standing over rings on a dark ground: the picture of the onboarding's location step.
QImage locationPicture(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(18, 20, 26));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);

    for (int ring = 3; ring >= 1; --ring) {
        painter.setPen(QPen(QColor(255, 255, 255, 28 + 14 * (3 - ring)), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(50, 72), 14.0 * ring, 4.6 * ring);
    }
    QPainterPath pin;
    pin.moveTo(50, 72);
    pin.cubicTo(38, 56, 31, 47, 31, 37);
    pin.arcTo(QRectF(31, 18, 38, 38), 180, -180);
    pin.cubicTo(69, 47, 62, 56, 50, 72);
    QPainterPath hole;
    hole.addEllipse(QPointF(50, 37), 7, 7);
    QLinearGradient shade(QPointF(31, 18), QPointF(69, 72));
    shade.setColorAt(0, QColor(255, 255, 255));
    shade.setColorAt(1, QColor(170, 176, 190));
    painter.fillPath(pin.subtracted(hole), shade);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool written = logo(128).save(folder + "/zelmor-logo.png") &&
                         locationPicture(264).save(folder + "/onboarding-location.png") &&
                         writeIcons(folder + "/..");
    if (!written) {
        std::fprintf(stderr, "could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
