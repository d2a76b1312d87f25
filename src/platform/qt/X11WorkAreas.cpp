#include "X11WorkAreas.h"

#include "X11Atoms.h"
#include "X11Connection.h"
#include "X11Windows.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmor {

namespace {

// X11's coordinates are 16-bit: another program's values beyond them are clamped, never let wrap.
constexpr std::int64_t coordinateLimit = 1 << 16;

int coordinate(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, -coordinateLimit, coordinateLimit));
}

// Whether [start, end] (inclusive, as struts give them) meets [low, high].
bool meets(std::uint32_t start, std::uint32_t end, int low, int high)
{
    return std::int64_t(start) <= high && std::int64_t(end) >= low;
}

// The rectangles of `values`, four values each (x, y, width, height).
std::vector<QRect> rectangles(const std::vector<std::uint32_t>& values)
{
    std::vector<QRect> result;
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
        result.emplace_back(coordinate(values[i]), coordinate(values[i + 1]), coordinate(values[i + 2]),
                            coordinate(values[i + 3]));
    return result;
}

xcb_get_property_cookie_t ask(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t name,
                              xcb_atom_t type = XCB_ATOM_CARDINAL)
{
    return xcb_get_property(connection, 0, root, name, type, 0, 1024);
}

std::int64_t overlap(const QRect& a, const QRect& b)
{
    const QRect both = a & b;
    return both.isEmpty() ? 0 : std::int64_t(both.width()) * both.height();
}

// The atom of the per-monitor work areas of `desktop`. Only the first desktop's is kept for the
// application's life: a desktop's number is another program's to choose.
xcb_atom_t monitorWorkAreasAtom(xcb_connection_t* connection, std::uint32_t desktop)
{
    const std::string name = "_GTK_WORKAREAS_D" + std::to_string(desktop);
    return desktop == 0 ? applicationAtom(name) : internAtom(connection, name);
}

}  // namespace

QRect x11AreaLeftByStruts(const QRect& monitor, const std::vector<X11Strut>& struts, QSize screen)
{
    QRect area = monitor;
    // Each edge's reserved band ends at `edge`; it counts where it ends inside the monitor.
    const auto inside = [](std::int64_t edge, int low, int high) { return edge > low && edge <= high; };
    for (const X11Strut& strut : struts) {
        if (const std::int64_t edge = strut.top;
            strut.top && meets(strut.topStartX, strut.topEndX, monitor.left(), monitor.right())
            && inside(edge, monitor.top(), monitor.bottom()))
            area.setTop(std::max(area.top(), int(edge)));
        if (const std::int64_t edge = std::int64_t(screen.height()) - strut.bottom;
            strut.bottom && meets(strut.bottomStartX, strut.bottomEndX, monitor.left(), monitor.right())
            && inside(edge, monitor.top(), monitor.bottom()))
            area.setBottom(std::min(area.bottom(), int(edge) - 1));
        if (const std::int64_t edge = strut.left;
            strut.left && meets(strut.leftStartY, strut.leftEndY, monitor.top(), monitor.bottom())
            && inside(edge, monitor.left(), monitor.right()))
            area.setLeft(std::max(area.left(), int(edge)));
        if (const std::int64_t edge = std::int64_t(screen.width()) - strut.right;
            strut.right && meets(strut.rightStartY, strut.rightEndY, monitor.top(), monitor.bottom())
            && inside(edge, monitor.left(), monitor.right()))
            area.setRight(std::min(area.right(), int(edge) - 1));
    }
    return area;
}

QRect x11MonitorWorkArea(const QRect& monitor, int monitors, const X11WorkAreaFacts& facts)
{
    // What leaves nothing of the monitor tells nothing of it.
    const auto within = [&](const QRect& area) {
        const QRect inside = area & monitor;
        return inside.isEmpty() ? monitor : inside;
    };
    // The published rectangle that lies most on this monitor.
    const auto own = std::max_element(facts.perMonitor.begin(), facts.perMonitor.end(), [&](const QRect& a, const QRect& b) {
        return overlap(a, monitor) < overlap(b, monitor);
    });
    QRect published = monitor;
    if (own != facts.perMonitor.end() && overlap(*own, monitor) > 0)
        published = within(*own);
    else if (facts.published && (monitors == 1 || facts.struts.empty()))
        published = within(*facts.published);
    // With several monitors, the one rectangle over all says nothing of which one a bar is on.
    return within(published & x11AreaLeftByStruts(monitor, facts.struts, facts.screen));
}

X11PublishedWorkAreas readX11PublishedWorkAreas(xcb_connection_t* connection, xcb_window_t root)
{
    // The first desktop's monitors asked for at once: most desktops are on it, or alike.
    const auto supportedCookie = ask(connection, root, applicationAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const auto desktopCookie = ask(connection, root, applicationAtom("_NET_CURRENT_DESKTOP"));
    const auto workAreaCookie = ask(connection, root, applicationAtom("_NET_WORKAREA"));
    const auto firstCookie = ask(connection, root, monitorWorkAreasAtom(connection, 0));
    const auto supported = propertyValues(connection, supportedCookie);
    const auto desktopValues = propertyValues(connection, desktopCookie);
    const auto workAreas = rectangles(propertyValues(connection, workAreaCookie));
    auto monitors = rectangles(propertyValues(connection, firstCookie));
    const auto keeps = [&](std::string_view name) { return std::ranges::find(supported, applicationAtom(name)) != supported.end(); };

    X11PublishedWorkAreas published;
    published.desktop = desktopValues.empty() ? 0 : desktopValues.front();
    if (keeps("_GTK_WORKAREAS")) {
        published.perMonitorName = monitorWorkAreasAtom(connection, published.desktop);
        if (published.desktop != 0)
            monitors = rectangles(propertyValues(connection, ask(connection, root, published.perMonitorName)));
        published.areas.perMonitor = std::move(monitors);
    }
    if (keeps("_NET_WORKAREA") && !workAreas.empty())
        published.areas.published = published.desktop < workAreas.size() ? workAreas[published.desktop] : workAreas.front();
    return published;
}

std::optional<X11WorkAreaFacts> readX11WorkAreaFacts()
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    if (!connection || !screen)
        return std::nullopt;
    X11WorkAreaFacts facts = readX11PublishedWorkAreas(connection, screen->root).areas;
    for (const X11Bar& bar : findX11Bars(connection, screen->root))
        if (bar.shown && bar.strut)
            facts.struts.push_back(*bar.strut);
    return facts;
}

}  // namespace zelmor
