#include "X11ScreenPixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformscreen.h>

#include <vector>

namespace zelmor {

X11ScreenPixels::X11ScreenPixels(const QRect& device, qreal scale) : device_(device), scale_(scale) {}

// The platform screen's own rectangle: the logical size times the scale is off by the rounding of
// the division (a 2560 px screen at 1.5 is 1707 logical, 2561 again) and overlaps its neighbour.
X11ScreenPixels X11ScreenPixels::of(const QScreen& screen)
{
    const qreal scale = screen.devicePixelRatio();
    if (const QPlatformScreen* platform = screen.handle())
        return {platform->geometry(), scale};
    const QRect logical = screen.geometry();
    return {QRect(logical.topLeft(), logical.size() * scale), scale};
}

std::optional<X11ScreenPixels> X11ScreenPixels::holding(QPoint device)
{
    std::vector<X11ScreenPixels> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(of(*screen));
    return holding(device, screens);
}

std::optional<X11ScreenPixels> X11ScreenPixels::holding(QPoint device, std::span<const X11ScreenPixels> screens)
{
    for (const X11ScreenPixels& screen : screens) {
        if (screen.device().contains(device))
            return screen;
    }
    return std::nullopt;
}

// QPoint's and QSize's products with a qreal round each coordinate, as Qt's own conversion does.
QPoint X11ScreenPixels::toLogical(QPoint device) const
{
    const QPoint origin = device_.topLeft();
    return (device - origin) * (1 / scale_) + origin;
}

QRect X11ScreenPixels::toLogical(const QRect& device) const
{
    return {toLogical(device.topLeft()), device.size() * (1 / scale_)};
}

QPoint X11ScreenPixels::toDevice(QPoint logical) const
{
    const QPoint origin = device_.topLeft();
    return (logical - origin) * scale_ + origin;
}

QRect X11ScreenPixels::toDevice(const QRect& logical) const
{
    return {toDevice(logical.topLeft()), logical.size() * scale_};
}

}  // namespace zelmor
