#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QWindow>

#include <memory>
#include <string>

namespace zelmor::e2e {

// The test's X display as pixels (a QGuiApplication on xcb must exist).
QImage grabScreen(const QRect& area);

// Whether the display's pixel at `point` is as dark as the notch's black.
bool isDark(const QPoint& point);

// The horizontal run of pixels darker than the grey backdrop on row `y`, around `x`: where a
// black shape spans on that row. Empty when the pixel at `x` is not dark.
QRect darkRun(const QImage& image, int x, int y);

// Puts the pointer there at once, without a motion a pointer monitor would see (xdotool).
bool warpPointer(int x, int y);
// Moves the pointer by XTest motion, as a mouse would, from where it is (xdotool).
bool movePointerBy(int dx, int dy);
// Clicks the left button where the pointer is (xdotool).
bool click();

// A grey window under everything, so black shapes stand out from the background; shown while the
// object lives.
std::unique_ptr<QWindow> showBackdrop();

// Starts tesseract with `arguments` on one thread: its default thread pool spins for seconds
// when the machine's cores are busy (18 s instead of 0.2 s for one line under load).
void startTesseract(QProcess& tesseract, const QStringList& arguments);

// The one line of text in `image` (light on dark), read with tesseract on a 4x inverted copy;
// trimmed, empty when nothing was read.
std::string readLine(const QImage& image);
// Reads a compact countdown ("5h 58m", "7m"): only digits, "h" and "m" are recognised.
std::string readCountdown(const QImage& image);

}  // namespace zelmor::e2e
