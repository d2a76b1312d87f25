#include "X11ScreenPixels.h"

#include "X11Connection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zelmor {

namespace {

// The X server's monitors as RandR 1.5 lists them, by name, in device pixels: Qt's xcb platform
// makes a screen of each and names it after it. Two round trips (the list, then all the names at
// once); none off X11 or without RandR. None either from a server older than RandR 1.5, whose
// refusal is kept from Qt's log of errors.
std::map<QString, QRect> randrMonitors()
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* root = applicationX11RootScreen();
    if (!connection || !root)
        return {};
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return {};
    xcb_generic_error_t* refusal = nullptr;
    const X11Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root->root, 1), &refusal));
    std::free(refusal);
    if (!reply)
        return {};
    std::vector<std::pair<xcb_get_atom_name_cookie_t, QRect>> asked;
    for (auto monitors = xcb_randr_get_monitors_monitors_iterator(reply.get()); monitors.rem;
         xcb_randr_monitor_info_next(&monitors)) {
        const xcb_randr_monitor_info_t& monitor = *monitors.data;
        asked.emplace_back(xcb_get_atom_name(connection, monitor.name),
                           QRect(monitor.x, monitor.y, monitor.width, monitor.height));
    }
    std::map<QString, QRect> named;
    for (const auto& [cookie, device] : asked) {
        const X11Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(connection, cookie, nullptr));
        if (name)
            named.emplace(
                QString::fromUtf8(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get())),
                device);
    }
    return named;
}

// A screen's device rectangle as RandR gave it (none where no monitor has the screen's name), with
// Qt's logical geometry and scale of the screen when it was read: Qt changes them as it hears that
// the monitors changed, and the rectangle is read again then.
struct KnownScreen {
    KnownScreen(const QScreen& screen, const std::map<QString, QRect>& monitors)
        : logical(screen.geometry()), scale(screen.devicePixelRatio())
    {
        if (const auto monitor = monitors.find(screen.name()); monitor != monitors.end())
            device = monitor->second;
    }
    bool isOf(const QScreen& screen) const
    {
        return screen.geometry() == logical && screen.devicePixelRatio() == scale;
    }

    QRect logical;
    qreal scale;
    std::optional<QRect> device;
};

// The screens read so far, by name. Emptied when the application goes: a later one may reach
// another server. Never destroyed: an application made static goes after the statics made later.
std::map<QString, KnownScreen>& knownScreens()
{
    static auto& screens = *new std::map<QString, KnownScreen>;
    static bool watchingApplication = false;
    if (!watchingApplication && qGuiApp) {
        watchingApplication = true;
        QObject::connect(qGuiApp, &QObject::destroyed, [] {
            screens.clear();
            watchingApplication = false;
        });
    }
    return screens;
}

// RandR's rectangle of the monitor that `screen` is named after; none where no monitor has its
// name. Read for every screen at once, and again only once Qt's geometry or scale of one changed.
std::optional<QRect> monitorRect(const QScreen& screen)
{
    auto& known = knownScreens();
    if (const auto read = known.find(screen.name()); read != known.end() && read->second.isOf(screen))
        return read->second.device;
    const std::map<QString, QRect> monitors = randrMonitors();
    for (const QScreen* each : QGuiApplication::screens())
        known.insert_or_assign(each->name(), KnownScreen(*each, monitors));
    // `screen` may be one Qt is taking away, no longer among its screens.
    return known.insert_or_assign(screen.name(), KnownScreen(screen, monitors)).first->second.device;
}

}  // namespace

X11ScreenPixels::X11ScreenPixels(const QRect& device, qreal scale) : device_(device), scale_(scale) {}

// RandR's rectangle of the monitor: the logical size times the scale is off by the rounding of the
// division (a 2560 px monitor at 1.5 is 1707 logical, 2561 again) and overlaps its neighbour.
X11ScreenPixels X11ScreenPixels::of(const QScreen& screen)
{
    const qreal scale = screen.devicePixelRatio();
    if (const std::optional<QRect> device = monitorRect(screen))
        return {*device, scale};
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
