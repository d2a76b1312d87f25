// Draws the prayer artwork: one sky per prayer (gradient, sun or moon at its height, stars at
// night, a line of hills), as 400 x 400 stills, and for each prayer a 3 s video at 30 frames a
// second that moves from the previous prayer's sky to its own. Frames go as raw RGB to the
// ffmpeg command (libx264, yuv420p), so the first frame of a video is the previous still and
// its last frame the prayer's own still.
//
// Usage: prayer_artwork_generator OUTPUT_FOLDER

#include "core/PrayerInfo.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

using zelmor::PrayerInfo;

namespace {

constexpr int side = 400;
constexpr int framesPerSecond = 30;
constexpr int frameCount = 3 * framesPerSecond;

// Everything a sky is drawn from; two skies blend field by field.
struct Sky {
    std::array<double, 3> top;      // RGB 0...255
    std::array<double, 3> horizon;
    std::array<double, 3> glow;     // colour of the light around the sun
    std::array<double, 3> hills;
    double sunX, sunY, sunRadius;   // fractions of the side; y from the top
    double sunOpacity;
    double moonOpacity;
    double starOpacity;
};

Sky skyOf(PrayerInfo::Kind kind)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr:
        return {{18, 30, 74}, {214, 128, 122}, {255, 170, 140}, {22, 24, 44}, 0.30, 0.86, 0.07, 0.0, 0.0, 0.35};
    case PrayerInfo::Kind::sunrise:
        return {{74, 118, 186}, {255, 190, 120}, {255, 214, 150}, {44, 40, 60}, 0.28, 0.70, 0.08, 1.0, 0.0, 0.0};
    case PrayerInfo::Kind::dhuhr:
        return {{40, 120, 220}, {150, 206, 250}, {255, 255, 230}, {52, 96, 70}, 0.52, 0.18, 0.07, 1.0, 0.0, 0.0};
    case PrayerInfo::Kind::asr:
        return {{70, 140, 210}, {246, 214, 150}, {255, 236, 180}, {70, 84, 60}, 0.70, 0.42, 0.075, 1.0, 0.0, 0.0};
    case PrayerInfo::Kind::maghrib:
        return {{70, 46, 110}, {246, 110, 70}, {255, 140, 80}, {40, 24, 40}, 0.74, 0.72, 0.09, 1.0, 0.0, 0.1};
    case PrayerInfo::Kind::isha:
        return {{6, 10, 32}, {30, 40, 90}, {200, 210, 255}, {8, 10, 22}, 0.68, 0.26, 0.06, 0.0, 1.0, 1.0};
    }
    return {};
}

PrayerInfo::Kind previousKind(PrayerInfo::Kind kind)
{
    const auto index = static_cast<std::size_t>(kind);
    return zelmor::allPrayerKinds[(index + 5) % 6];
}

double blend(double a, double b, double t)
{
    return a + (b - a) * t;
}

std::array<double, 3> blend(const std::array<double, 3>& a, const std::array<double, 3>& b, double t)
{
    return {blend(a[0], b[0], t), blend(a[1], b[1], t), blend(a[2], b[2], t)};
}

Sky blend(const Sky& a, const Sky& b, double t)
{
    return {blend(a.top, b.top, t),           blend(a.horizon, b.horizon, t),   blend(a.glow, b.glow, t),
            blend(a.hills, b.hills, t),       blend(a.sunX, b.sunX, t),         blend(a.sunY, b.sunY, t),
            blend(a.sunRadius, b.sunRadius, t), blend(a.sunOpacity, b.sunOpacity, t),
            blend(a.moonOpacity, b.moonOpacity, t), blend(a.starOpacity, b.starOpacity, t)};
}

QColor colorOf(const std::array<double, 3>& rgb, double alpha = 1)
{
    return QColor::fromRgbF(static_cast<float>(rgb[0] / 255), static_cast<float>(rgb[1] / 255),
                            static_cast<float>(rgb[2] / 255), static_cast<float>(alpha));
}

// Smoothstep: videos ease in and out, and their ends are exactly the two stills.
double eased(double t)
{
    return t * t * (3 - 2 * t);
}

QImage draw(const Sky& sky)
{
    QImage image(side, side, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;

    QLinearGradient gradient(0, 0, 0, s);
    gradient.setColorAt(0, colorOf(sky.top));
    gradient.setColorAt(0.85, colorOf(sky.horizon));
    painter.fillRect(image.rect(), gradient);

    // Stars from a fixed seed, so every frame has the same ones.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 70; ++i) {
        const double x = unit(random) * s, y = unit(random) * s * 0.6, r = 0.6 + unit(random) * 1.2;
        const double twinkle = 0.5 + 0.5 * unit(random);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(sky.starOpacity * twinkle)));
        painter.drawEllipse(QPointF(x, y), r, r);
    }

    const QPointF sun(sky.sunX * s, sky.sunY * s);
    const double radius = sky.sunRadius * s;
    QRadialGradient glow(sun, radius * 5);
    glow.setColorAt(0, colorOf(sky.glow, 0.55));
    glow.setColorAt(1, colorOf(sky.glow, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(sun, radius * 5, radius * 5);
    painter.setBrush(QColor::fromRgbF(1, 0.97f, 0.86f, static_cast<float>(sky.sunOpacity)));
    painter.drawEllipse(sun, radius, radius);

    // The moon: a disc with a darker disc over one side, a crescent.
    if (sky.moonOpacity > 0) {
        QPainterPath moon;
        moon.addEllipse(sun, radius, radius);
        QPainterPath shadow;
        shadow.addEllipse(sun + QPointF(radius * 0.45, -radius * 0.2), radius * 0.9, radius * 0.9);
        painter.setBrush(QColor::fromRgbF(0.96f, 0.95f, 0.86f, static_cast<float>(sky.moonOpacity)));
        painter.drawPath(moon.subtracted(shadow));
    }

    QPainterPath hills;
    hills.moveTo(0, s);
    hills.lineTo(0, s * 0.84);
    hills.cubicTo(s * 0.25, s * 0.76, s * 0.45, s * 0.9, s * 0.62, s * 0.83);
    hills.cubicTo(s * 0.78, s * 0.77, s * 0.9, s * 0.8, s, s * 0.78);
    hills.lineTo(s, s);
    hills.closeSubpath();
    painter.setBrush(colorOf(sky.hills));
    painter.drawPath(hills);
    return image;
}

bool writeVideo(const std::filesystem::path& file, const Sky& from, const Sky& to)
{
    const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(side) + "x"
        + std::to_string(side) + " -r " + std::to_string(framesPerSecond)
        + " -i - -c:v libx264 -preset veryslow -crf 26 -pix_fmt yuv420p -movflags +faststart \"" + file.string()
        + "\"";
    FILE* pipe = popen(command.c_str(), "w");
    if (!pipe)
        return false;
    for (int frame = 0; frame < frameCount; ++frame) {
        const QImage image = draw(blend(from, to, eased(frame / double(frameCount - 1))));
        for (int y = 0; y < side; ++y)
            std::fwrite(image.constScanLine(y), 1, side * 3, pipe);
    }
    return pclose(pipe) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: prayer_artwork_generator OUTPUT_FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const PrayerInfo::Kind kind : zelmor::allPrayerKinds) {
        const auto still = folder / ("prayer-" + std::string(zelmor::rawValue(kind)) + ".png");
        if (!draw(skyOf(kind)).save(QString::fromStdString(still.string()), "PNG")) {
            std::cerr << "cannot write " << still << "\n";
            return 1;
        }
        const auto video = folder / (std::string(zelmor::transitionVideoName(kind)) + ".mp4");
        if (!writeVideo(video, skyOf(previousKind(kind)), skyOf(kind))) {
            std::cerr << "ffmpeg failed for " << video << "\n";
            return 1;
        }
    }
    return 0;
}
