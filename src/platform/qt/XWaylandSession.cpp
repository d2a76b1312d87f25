/*
 * Decides whether the X server is XWayland by gathering signs from the environment, the server's
 * extension list and Qt's screen names, then letting XWaylandSigns::pointToXWayland accept any one
 * of them.
 */
#include "XWaylandSession.h"

#include "X11Connection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace zelmor {

bool XWaylandSigns::pointToXWayland() const
{
    const auto xwaylandOutput = [](const std::string& name) { return name.starts_with("XWAYLAND"); };
    // An empty WAYLAND_DISPLAY counts as unset, and the session type must be exactly "wayland".
    return (waylandDisplay && *waylandDisplay) || (sessionType && std::string_view(sessionType) == "wayland")
        || hasXWaylandExtension || std::any_of(outputNames.begin(), outputNames.end(), xwaylandOutput);
}

bool isXWaylandSession()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return false;
    // xcb asks the server on the connection's first look only.
    static xcb_extension_t xwayland{"XWAYLAND", 0};
    // A null reply, or one whose present flag is clear, counts as no XWAYLAND extension.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xwayland);
    XWaylandSigns signs{std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                        extension && extension->present, {}};
    for (const QScreen* screen : QGuiApplication::screens())
        signs.outputNames.push_back(screen->name().toStdString());
    return signs.pointToXWayland();
}

}  // namespace zelmor
