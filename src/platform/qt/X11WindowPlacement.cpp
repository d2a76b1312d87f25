/*
 * Finds where a window and the frame around it sit on the X screen by climbing the window tree,
 * then converts both to logical pixels on the screen that holds the window. x11Frames walks from
 * the window up to the root's child with one tree and geometry query per ancestor, recording each
 * parent as a frame. x11WindowPlacement takes the window's absolute position, then uses the
 * outermost frame's offset, border and size to place the frame's rectangle around it.
 */
#include "X11WindowPlacement.h"

#include "X11Connection.h"
#include "X11ScreenPixels.h"
#include "X11Windows.h"

#include <QScreen>
#include <QWindow>

namespace zelmor {

std::optional<std::vector<X11Frame>> x11Frames(xcb_connection_t* connection, xcb_window_t window)
{
    std::vector<X11Frame> frames;
    QPoint offset;  // the window's place in the ancestor at hand
    for (xcb_window_t child = window;;) {
        const auto treeCookie = xcb_query_tree(connection, child);
        const auto geometryCookie = xcb_get_geometry(connection, child);
        const X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr));
        const X11Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection, geometryCookie, nullptr));
        if (!tree || !geometry)
            return std::nullopt;
        const int border = geometry->border_width;
        if (!frames.empty()) {  // the child is the last frame found
            frames.back().outerSize = {geometry->width + 2 * border, geometry->height + 2 * border};
            frames.back().border = border;
        }
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            return frames;
        // The child's corner plus its border gives its inside within the parent, and these add up
        // on the way out. A client at 4,20 with no border gives its frame an offset of 4,20; if
        // that frame sits at 0,0 with a border of 1, the next frame's offset is 5,21.
        offset += QPoint(geometry->x + border, geometry->y + border);
        frames.push_back({tree->parent, offset, {}, 0});
        child = tree->parent;
    }
}

std::optional<X11WindowPlacement> x11WindowPlacement(QWindow& window)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return std::nullopt;
    const auto client = xcb_window_t(window.winId());
    if (!isViewable(connection, client))
        return std::nullopt;
    const X11Reply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    if (!size)
        return std::nullopt;
    const X11Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, client, size->root, 0, 0), nullptr));
    auto frames = x11Frames(connection, client);
    if (!place || !frames)
        return std::nullopt;
    const QRect own(place->dst_x, place->dst_y, size->width, size->height);

    // The top-level ancestor: the child of the root window that holds the window.
    QRect frame = own.adjusted(-size->border_width, -size->border_width, size->border_width, size->border_width);
    if (!frames->empty()) {
        const X11Frame& outer = frames->back();
        // The offset runs from the outer frame's inner corner, so its border is subtracted too: a
        // window at 104,121 with offset 5,21 and border 0 gives a frame corner of 99,100.
        const QPoint corner = own.topLeft() - outer.windowOffset - QPoint(outer.border, outer.border);
        frame = QRect(corner, outer.outerSize);
    }
    // The frame converts on the window's screen, so the two compare.
    auto screen = X11ScreenPixels::holding(own.center());
    // Where the window's centre lies on no screen, Qt's own screen for the window is used instead.
    if (!screen && window.screen())
        screen = X11ScreenPixels::of(*window.screen());
    if (!screen)
        return std::nullopt;
    return X11WindowPlacement{screen->toLogical(own), screen->toLogical(frame), *std::move(frames)};
}

}  // namespace zelmor
