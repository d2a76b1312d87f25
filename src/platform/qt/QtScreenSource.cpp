#include "QtScreenSource.h"

#include "RectOf.h"
#include "X11BarWatch.h"
#include "X11ScreenPixels.h"
#include "X11WorkAreas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace zelmor {

QtScreenSource::QtScreenSource(Executor& executor)
    : announcement_(executor, [this] { announceIfChanged(); }),
      bars_(X11BarWatch::create([this] { announcement_.request(); })),
      announced_(described())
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
    return {screen.name().toStdString(), rectOf(screen.geometry()), 0, {}, {}, rectOf(workArea(screen))};
}

// On X11 what the desktop tells of this monitor (x11MonitorWorkArea), from what the application's
// watch knows where there is one: Qt's available geometry is the whole monitor wherever there are
// two, and the whole screen where no work area is published. Elsewhere Qt's.
QRect QtScreenSource::workArea(const QScreen& screen)
{
    const X11BarWatch* watch = X11BarWatch::running();
    std::optional<X11WorkAreaFacts> facts = watch ? std::optional(watch->facts()) : readX11WorkAreaFacts();
    if (!facts)
        return screen.availableGeometry();
    // The struts count from the X screen's edges, which bound the monitors.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect bounds;
    for (const QScreen* each : screens)
        bounds |= X11ScreenPixels::of(*each).device();
    facts->screen = QSize(bounds.right() + 1, bounds.bottom() + 1);
    const X11ScreenPixels pixels = X11ScreenPixels::of(screen);
    return pixels.toLogical(x11MonitorWorkArea(pixels.device(), int(screens.size()), *facts));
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

QtScreenSource::Described QtScreenSource::described() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return {screens(), primary ? primary->name().toStdString() : std::string()};
}

void QtScreenSource::announceIfChanged()
{
    Described now = described();
    if (now == announced_)
        return;
    announced_ = std::move(now);
    listeners_.call();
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
