#include "X11Compositing.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zelmor {

bool isCompositingManagerRunning()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return true;
    return hasSelectionOwner(connection, "_NET_WM_CM_S" + std::to_string(applicationX11Screen()));
}

void takeInputWhereShown(QWindow& window)
{
    xcb_connection_t* connection = applicationShapingConnection();
    if (!connection)
        return;
    // No input region of its own: the X server takes the bounding shape instead.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, xcb_window_t(window.winId()), 0, 0, XCB_NONE);
    xcb_flush(connection);
}

bool takeInputOnlyIn(QWindow& window, const QRect& area)
{
    xcb_connection_t* connection = applicationShapingConnection();
    if (!connection)
        return false;
    const qreal scale = window.devicePixelRatio();
    const QRect device = QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect();
    const xcb_rectangle_t rectangle{std::int16_t(device.x()), std::int16_t(device.y()), std::uint16_t(device.width()),
                                    std::uint16_t(device.height())};
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, device.isEmpty() ? 0 : 1, &rectangle);
    xcb_flush(connection);
    return true;
}

void showOnEveryWorkspace(QWindow& window)
{
    addWindowStates(xcb_window_t(window.winId()), {applicationAtom("_NET_WM_STATE_STICKY")});
}

bool XWaylandSigns::pointToXWayland() const
{
    const auto xwaylandOutput = [](const std::string& name) { return name.starts_with("XWAYLAND"); };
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
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xwayland);
    XWaylandSigns signs{std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"),
                        extension && extension->present, {}};
    for (const QScreen* screen : QGuiApplication::screens())
        signs.outputNames.push_back(screen->name().toStdString());
    return signs.pointToXWayland();
}

}  // namespace zelmor
