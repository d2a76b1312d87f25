#include "X11WindowPlacement.h"

#include "X11Connection.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zelmor {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

QRect logical(const QRect& device, qreal scale)
{
    return QRectF(QPointF(device.topLeft()) / scale, QSizeF(device.size()) / scale).toAlignedRect();
}

}  // namespace

std::optional<X11WindowPlacement> x11WindowPlacement(QWindow& window)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return std::nullopt;
    const auto client = xcb_window_t(window.winId());
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, client), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const ReplyPointer<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, client), nullptr));
    if (!size)
        return std::nullopt;
    const ReplyPointer<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, client, size->root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    const QRect own(place->dst_x, place->dst_y, size->width, size->height);

    // The top-level ancestor: the child of the root window that holds the window.
    QRect frame = own.adjusted(-size->border_width, -size->border_width, size->border_width, size->border_width);
    for (xcb_window_t child = client;;) {
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, child), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        child = tree->parent;
        const ReplyPointer<xcb_get_geometry_reply_t> outer(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr));
        if (!outer)
            return std::nullopt;
        const ReplyPointer<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, child, size->root, 0, 0), nullptr));
        if (!corner)
            return std::nullopt;
        const int border = outer->border_width;
        frame = QRect(corner->dst_x - border, corner->dst_y - border, outer->width + 2 * border,
                      outer->height + 2 * border);
    }
    const qreal scale = window.devicePixelRatio();
    return X11WindowPlacement{logical(own, scale), logical(frame, scale)};
}

}  // namespace zelmor
