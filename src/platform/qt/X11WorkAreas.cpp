#include "X11WorkAreas.h"

#include "X11Connection.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zelmor {

namespace {

// Whether [start, end] (inclusive, as struts give them) meets [low, high].
bool meets(std::uint32_t start, std::uint32_t end, int low, int high)
{
    return std::int64_t(start) <= high && std::int64_t(end) >= low;
}

// The values of a property of 32-bit items of `type`.
std::vector<std::uint32_t> values(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                                  xcb_atom_t type = XCB_ATOM_CARDINAL)
{
    xcb_generic_error_t* error = nullptr;
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, &error));
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

// The rectangles of `values`, four values each (x, y, width, height).
std::vector<QRect> rectangles(const std::vector<std::uint32_t>& values)
{
    std::vector<QRect> result;
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
        result.emplace_back(int(values[i]), int(values[i + 1]), int(values[i + 2]), int(values[i + 3]));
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

}  // namespace

QRect x11AreaLeftByStruts(const QRect& monitor, const std::vector<X11Strut>& struts, QSize screen)
{
    QRect area = monitor;
    for (const X11Strut& strut : struts) {
        // Each edge's reserved band ends at `edge`; it counts where it ends inside the monitor.
        if (const int edge = int(strut.top);
            strut.top && meets(strut.topStartX, strut.topEndX, monitor.left(), monitor.right())
            && edge > monitor.top() && edge <= monitor.bottom())
            area.setTop(std::max(area.top(), edge));
        if (const int edge = screen.height() - int(strut.bottom);
            strut.bottom && meets(strut.bottomStartX, strut.bottomEndX, monitor.left(), monitor.right())
            && edge > monitor.top() && edge <= monitor.bottom())
            area.setBottom(std::min(area.bottom(), edge - 1));
        if (const int edge = int(strut.left);
            strut.left && meets(strut.leftStartY, strut.leftEndY, monitor.top(), monitor.bottom())
            && edge > monitor.left() && edge <= monitor.right())
            area.setLeft(std::max(area.left(), edge));
        if (const int edge = screen.width() - int(strut.right);
            strut.right && meets(strut.rightStartY, strut.rightEndY, monitor.top(), monitor.bottom())
            && edge > monitor.left() && edge <= monitor.right())
            area.setRight(std::min(area.right(), edge - 1));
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
    if (own != facts.perMonitor.end() && overlap(*own, monitor) > 0)
        return within(*own);
    if (facts.published && monitors == 1)
        return within(*facts.published);
    if (!facts.struts.empty())
        return within(x11AreaLeftByStruts(monitor, facts.struts, facts.screen));
    if (facts.published)
        return within(*facts.published);
    return monitor;
}

xcb_atom_t x11MonitorWorkAreasAtom(std::uint32_t desktop)
{
    return applicationAtom("_GTK_WORKAREAS_D" + std::to_string(desktop));
}

X11WorkAreaFacts readX11PublishedWorkAreas(xcb_connection_t* connection, xcb_window_t root)
{
    // The first desktop's monitors asked for at once: most desktops are on it, or alike.
    const auto supportedCookie = ask(connection, root, applicationAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    const auto desktopCookie = ask(connection, root, applicationAtom("_NET_CURRENT_DESKTOP"));
    const auto workAreaCookie = ask(connection, root, applicationAtom("_NET_WORKAREA"));
    const auto firstCookie = ask(connection, root, x11MonitorWorkAreasAtom(0));
    const auto supported = values(connection, supportedCookie, XCB_ATOM_ATOM);
    const auto desktopValues = values(connection, desktopCookie);
    const auto workAreas = rectangles(values(connection, workAreaCookie));
    auto monitors = rectangles(values(connection, firstCookie));
    const std::uint32_t desktop = desktopValues.empty() ? 0 : desktopValues.front();
    // As GTK does: a window manager that does not say it keeps them leaves an earlier one's behind.
    if (std::find(supported.begin(), supported.end(), applicationAtom("_GTK_WORKAREAS")) == supported.end())
        monitors.clear();
    else if (desktop != 0)
        monitors = rectangles(values(connection, ask(connection, root, x11MonitorWorkAreasAtom(desktop))));
    X11WorkAreaFacts facts;
    facts.desktop = desktop;
    facts.perMonitor = std::move(monitors);
    if (!workAreas.empty())
        facts.published = desktop < workAreas.size() ? workAreas[desktop] : workAreas.front();
    return facts;
}

std::optional<X11WorkAreaFacts> readX11WorkAreaFacts()
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    if (!connection || !screen)
        return std::nullopt;
    X11WorkAreaFacts facts = readX11PublishedWorkAreas(connection, screen->root);
    for (const X11Bar& bar : findX11Bars(connection, screen->root))
        if (bar.shown && bar.strut)
            facts.struts.push_back(*bar.strut);
    return facts;
}

}  // namespace zelmor
