/*
 * Reads and drives the X display for end-to-end tests: screen grabs come through the primary
 * QScreen, pointer actions through xdotool, and text through tesseract on saved images, with a
 * grey backdrop window behind everything. isDark and darkRun share the lightness threshold of 40.
 */
#include "ScreenText.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

namespace zelmor::e2e {

QImage grabScreen(const QRect& area)
{
    // Window id 0 grabs the whole desktop, so the area is in display coordinates.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

bool isDark(const QPoint& point)
{
    return grabScreen(QRect(point, QSize(1, 1))).pixelColor(0, 0).lightness() < 40;
}

QRect darkRun(const QImage& image, int x, int y)
{
    // Columns outside the image count as light, so a run stops at the image's edges.
    auto dark = [&](int at) { return at >= 0 && at < image.width() && image.pixelColor(at, y).lightness() < 40; };
    if (!dark(x))
        return {};
    int left = x;
    int right = x;
    while (dark(left - 1))
        --left;
    while (dark(right + 1))
        ++right;
    // Both ends are inclusive: a single dark pixel at x gives width 1.
    return QRect(left, y, right - left + 1, 1);
}

bool warpPointer(int x, int y)
{
    return QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(y)}) == 0;
}

bool movePointerBy(int dx, int dy)
{
    // The -- keeps a negative dx from being read as an option.
    return QProcess::execute("xdotool", {"mousemove_relative", "--", QString::number(dx), QString::number(dy)}) == 0;
}

bool click()
{
    return QProcess::execute("xdotool", {"click", "1"}) == 0;
}

namespace {

class Backdrop final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(128, 128, 128)); }
};

}  // namespace

std::unique_ptr<QWindow> showBackdrop()
{
    auto backdrop = std::make_unique<Backdrop>();
    // Frameless and kept below other windows, so the grey shows only behind the application's
    // windows.
    backdrop->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    backdrop->setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop->show();
    QGuiApplication::processEvents();
    return backdrop;
}

void startTesseract(QProcess& tesseract, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", arguments);
}

namespace {

std::string readLine(const QImage& image, QStringList options)
{
    // Inverted because tesseract reads dark text on light; the 4x smooth upscale enlarges small
    // glyphs.
    QImage dark = image.convertToFormat(QImage::Format_RGB32);
    dark.invertPixels();
    // The folder and its image are removed when folder leaves scope, after tesseract has finished
    // or timed out.
    QTemporaryDir folder;
    const QString file = folder.filePath("line.png");
    dark.scaled(dark.size() * 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(file);
    QProcess tesseract;
    // Page segmentation mode 7 treats the image as a single line of text.
    startTesseract(tesseract, QStringList{file, "stdout", "--psm", "7"} + options);
    // A run longer than 30 s yields an empty string, the same as nothing read.
    if (!tesseract.waitForFinished(30'000))
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace

std::string readLine(const QImage& image)
{
    return readLine(image, {});
}

std::string readCountdown(const QImage& image)
{
    // Read freely, a countdown's 5 came back as an S at some times of day.
    return readLine(image, {"-c", "tessedit_char_whitelist=0123456789hm "});
}

}  // namespace zelmor::e2e
