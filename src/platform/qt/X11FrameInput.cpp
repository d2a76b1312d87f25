/*
 * Copies the client window's input shape onto each frame around it, offset to where the client
 * sits in that frame, then clips it to the client's bounding shape, so each frame takes clicks
 * only where the client would. The one-argument form reads the frames first; both stop without a
 * shaping connection.
 */
#include "X11FrameInput.h"

#include "X11Connection.h"

#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace zelmor {

void matchFrameInput(QWindow& window)
{
    xcb_connection_t* connection = applicationShapingConnection();
    if (!connection)
        return;
    if (const auto frames = x11Frames(connection, xcb_window_t(window.winId())))
        matchFrameInput(window, *frames);
}

void matchFrameInput(QWindow& window, const std::vector<X11Frame>& frames)
{
    xcb_connection_t* connection = applicationShapingConnection();
    if (!connection || frames.empty())
        return;
    const auto client = xcb_window_t(window.winId());
    for (const X11Frame& frame : frames) {
        // Where the window takes input: its input shape within its bounding shape.
        const auto x = std::int16_t(frame.windowOffset.x());
        const auto y = std::int16_t(frame.windowOffset.y());
        xcb_shape_combine(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_INPUT, frame.id, x, y, client);
        // Intersecting after the copy drops any input area outside what the client draws.
        xcb_shape_combine(connection, XCB_SHAPE_SO_INTERSECT, XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_BOUNDING, frame.id, x, y,
                          client);
    }
    xcb_flush(connection);
}

}  // namespace zelmor
