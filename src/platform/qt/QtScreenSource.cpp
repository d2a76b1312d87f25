#include "QtScreenSource.h"

#include "X11Struts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace zelmor {

QtScreenSource::QtScreenSource(Executor& executor)
    : announcement_(executor, [this] { listeners_.call(); })
{
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &context_, [this](QScreen* screen) {
        watch(screen);
        announcement_.request();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &context_, [this] { announcement_.request(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &context_, [this] { announcement_.request(); });
}

QtScreenSource::~QtScreenSource() = default;

ScreenDescription QtScreenSource::describe(const QScreen& screen)
{
    const auto rect = [](const QRect& r) { return Rect{double(r.x()), double(r.y()), double(r.width()), double(r.height())}; };
    return {screen.name().toStdString(), rect(screen.geometry()), 0, {}, {}, rect(workArea(screen))};
}

// Qt's available geometry, or where the window manager publishes none, what the bars' reserved
// edges leave.
QRect QtScreenSource::workArea(const QScreen& screen)
{
    const qreal scale = screen.devicePixelRatio();
    const QRect frame = screen.geometry();
    const QRect device = QRectF(QPointF(frame.topLeft()) * scale, QSizeF(frame.size()) * scale).toAlignedRect();
    if (const auto area = x11WorkAreaFromStruts(device))
        return QRectF(QPointF(area->topLeft()) / scale, QSizeF(area->size()) / scale).toAlignedRect();
    return screen.availableGeometry();
}

std::vector<ScreenDescription> QtScreenSource::screens() const
{
    std::vector<ScreenDescription> result;
    for (const QScreen* screen : QGuiApplication::screens())
        result.push_back(describe(*screen));
    return result;
}

std::optional<ScreenDescription> QtScreenSource::mainScreen() const
{
    const QWindow* focused = QGuiApplication::focusWindow();
    const QScreen* screen = focused && focused->screen() ? focused->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return describe(*screen);
}

Subscription QtScreenSource::observeChanges(std::function<void()> changed)
{
    return listeners_.add(std::move(changed));
}

void QtScreenSource::watch(QScreen* screen)
{
    QObject::connect(screen, &QScreen::geometryChanged, &context_, [this] { announcement_.request(); });
    // A panel starting or quitting moves the work area's edge.
    QObject::connect(screen, &QScreen::availableGeometryChanged, &context_, [this] { announcement_.request(); });
}

}  // namespace zelmor
