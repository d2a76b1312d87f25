#include "X11Struts.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zelmor {

namespace {

// _NET_WM_STRUT_PARTIAL's values: the four widths, then each edge's start and end.
struct Strut {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    std::uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    std::uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

std::optional<Strut> strutOf(xcb_connection_t* connection, xcb_window_t window)
{
    if (!isViewable(connection, window))
        return std::nullopt;
    const auto partial = propertyValues(connection, window, applicationAtom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL);
    if (partial.size() >= 12)
        return Strut{partial[0], partial[1], partial[2],  partial[3],  partial[4],  partial[5],
                     partial[6], partial[7], partial[8], partial[9], partial[10], partial[11]};
    // The older form reserves whole edges.
    const auto whole = propertyValues(connection, window, applicationAtom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL);
    if (whole.size() >= 4)
        return Strut{whole[0], whole[1], whole[2], whole[3], 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX};
    return std::nullopt;
}

// Whether [start, end] (inclusive, as struts give them) meets [low, high).
bool meets(std::uint32_t start, std::uint32_t end, int low, int high)
{
    return std::int64_t(start) < high && std::int64_t(end) >= low;
}

// The windows that may reserve an edge: those under the root window (bars that bypass the window
// manager) and the window manager's clients (in frames of its own).
std::vector<xcb_window_t> candidates(xcb_connection_t* connection, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    const X11Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    const auto clients = propertyValues(connection, root, applicationAtom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    windows.insert(windows.end(), clients.begin(), clients.end());
    return windows;
}

}  // namespace

std::optional<QRect> x11WorkAreaFromStruts(const QRect& screen)
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return std::nullopt;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < applicationX11Screen() && roots.rem; ++i)
        xcb_screen_next(&roots);
    const xcb_screen_t* root = roots.data;
    if (!root || !propertyValues(connection, root->root, applicationAtom("_NET_WORKAREA")).empty())
        return std::nullopt;

    QRect area = screen;
    const int width = root->width_in_pixels;
    const int height = root->height_in_pixels;
    for (const xcb_window_t window : candidates(connection, root->root)) {
        const auto strut = strutOf(connection, window);
        if (!strut)
            continue;
        if (meets(strut->topStartX, strut->topEndX, screen.left(), screen.right() + 1))
            area.setTop(std::max(area.top(), int(strut->top)));
        if (meets(strut->bottomStartX, strut->bottomEndX, screen.left(), screen.right() + 1))
            area.setBottom(std::min(area.bottom(), height - int(strut->bottom) - 1));
        if (meets(strut->leftStartY, strut->leftEndY, screen.top(), screen.bottom() + 1))
            area.setLeft(std::max(area.left(), int(strut->left)));
        if (meets(strut->rightStartY, strut->rightEndY, screen.top(), screen.bottom() + 1))
            area.setRight(std::min(area.right(), width - int(strut->right) - 1));
    }
    if (area == screen || area.isEmpty())
        return std::nullopt;
    return area;
}

}  // namespace zelmor
