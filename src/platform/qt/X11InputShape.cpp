/*
 * Sets a window's X input shape directly on Qt's connection: either clears it so input follows the
 * bounding shape, or replaces it with one rectangle in device pixels.
 */
#include "X11InputShape.h"

#include "X11Connection.h"

#include <QRect>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace zelmor {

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
    // Logical pixels are scaled, then widened to whole pixels: area (1,1,3,3) at scale 1.5 is
    // (1.5,1.5,4.5,4.5), aligned to (1,1,5,5).
    const QRect device = QRectF(QPointF(area.topLeft()) * scale, QSizeF(area.size()) * scale).toAlignedRect();
    const xcb_rectangle_t rectangle{std::int16_t(device.x()), std::int16_t(device.y()), std::uint16_t(device.width()),
                                    std::uint16_t(device.height())};
    // An empty area sends zero rectangles, an empty input shape, so every click passes through.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window.winId()), 0, 0, device.isEmpty() ? 0 : 1, &rectangle);
    xcb_flush(connection);
    return true;
}

}  // namespace zelmor
