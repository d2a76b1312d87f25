#pragma once

#include <QPoint>
#include <QRect>

#include <optional>
#include <span>

class QScreen;

namespace zelmor {

// One screen's device pixels, which X11 speaks, and Qt's logical pixels, which the application
// speaks. Qt scales each screen about its own origin, which keeps its device place:
// logical = (device - origin) / scale + origin, so a screen at +1280+0 at a scale of 2 spans 1280 to
// 1920 logically (dividing by the scale alone puts it at 640). A rectangle converts as Qt converts
// one, its corner and its size each rounded, so a rectangle Qt was asked to place reads back as
// asked. Every X11 reader and writer of global positions converts here.
class X11ScreenPixels {
public:
    // The screen that covers `device` (device pixels on the X screen) at `scale` (1 or more).
    X11ScreenPixels(const QRect& device, qreal scale);

    // A screen of the application (main thread): on X11 the RandR monitor it is named after, read
    // once and again only when Qt changes the screen's geometry or scale, so a call costs no round
    // trip; elsewhere, or where no monitor has its name, its logical geometry times its scale.
    static X11ScreenPixels of(const QScreen& screen);
    // The application's screen that holds `device` (a point on the X screen); none where no screen does.
    static std::optional<X11ScreenPixels> holding(QPoint device);
    // Of `screens`, the first that holds `device`.
    static std::optional<X11ScreenPixels> holding(QPoint device, std::span<const X11ScreenPixels> screens);

    const QRect& device() const { return device_; }
    qreal scale() const { return scale_; }

    QPoint toLogical(QPoint device) const;
    QRect toLogical(const QRect& device) const;
    QPoint toDevice(QPoint logical) const;
    QRect toDevice(const QRect& logical) const;

private:
    QRect device_;
    qreal scale_;
};

}  // namespace zelmor
