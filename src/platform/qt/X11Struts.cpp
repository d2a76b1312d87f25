#include "X11Struts.h"

#include "X11Connection.h"
#include "X11Windows.h"

#include <algorithm>
#include <cstdlib>

namespace zelmor {

namespace {

// A root window's child, a frame's wrapper (as in KWin's frames), the client inside.
constexpr int frameDepth = 3;

// A reply taken with its error, if any, freed here: a window gone meanwhile leaves nothing for
// Qt's event queue.
template <class Reply, class Cookie>
X11Reply<Reply> answer(xcb_connection_t* connection, Reply* (*fetch)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                       Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    X11Reply<Reply> reply(fetch(connection, cookie, &error));
    std::free(error);
    return reply;
}

std::optional<X11Strut> strutOf(const std::vector<std::uint32_t>& partial, const std::vector<std::uint32_t>& whole)
{
    const auto& p = partial;
    if (p.size() >= 12)
        return X11Strut{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]};
    if (whole.size() >= 4)
        return X11Strut{whole[0], whole[1], whole[2], whole[3], 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX, 0, UINT32_MAX};
    return std::nullopt;
}

// The questions about one window, asked together with those about every other window of its level.
struct Questions {
    xcb_window_t window;
    xcb_window_t top;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t partial, whole, type, state;
    xcb_query_tree_cookie_t tree;
};

struct Atoms {
    xcb_atom_t partial = applicationAtom("_NET_WM_STRUT_PARTIAL");
    xcb_atom_t whole = applicationAtom("_NET_WM_STRUT");
    xcb_atom_t type = applicationAtom("_NET_WM_WINDOW_TYPE");
    xcb_atom_t dock = applicationAtom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_atom_t state = applicationAtom("WM_STATE");
};

Questions ask(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window, xcb_window_t top)
{
    const auto property = [&](xcb_atom_t name, xcb_atom_t type, std::uint32_t length) {
        return xcb_get_property(connection, 0, window, name, type, 0, length);
    };
    return {window,
            top,
            xcb_get_window_attributes(connection, window),
            property(atoms.partial, XCB_ATOM_CARDINAL, 12),
            property(atoms.whole, XCB_ATOM_CARDINAL, 4),
            property(atoms.type, XCB_ATOM_ATOM, 32),
            property(atoms.state, XCB_GET_PROPERTY_TYPE_ANY, 0),  // whether it has one: a client
            xcb_query_tree(connection, window)};
}

// Level by level from `tops` (each its own top), `levels` down at most, every level's questions sent
// before the first answer is read. Below a bar, a client (it has a WM_STATE) or an unmapped window
// nothing is sought.
std::vector<X11Bar> walk(xcb_connection_t* connection, const std::vector<xcb_window_t>& tops, int levels = frameDepth)
{
    const Atoms atoms;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> level;  // window, top
    for (const xcb_window_t top : tops)
        level.emplace_back(top, top);
    std::vector<X11Bar> bars;
    for (int depth = 1; depth <= levels && !level.empty(); ++depth) {
        std::vector<Questions> asked;
        for (const auto& [window, top] : level)
            asked.push_back(ask(connection, atoms, window, top));
        level.clear();
        for (const Questions& q : asked) {
            const auto attributes = answer(connection, xcb_get_window_attributes_reply, q.attributes);
            const auto partial = propertyValues(connection, q.partial);
            const auto whole = propertyValues(connection, q.whole);
            const auto type = propertyValues(connection, q.type);
            const auto state = answer(connection, xcb_get_property_reply, q.state);
            const auto tree = answer(connection, xcb_query_tree_reply, q.tree);
            if (!attributes)
                continue;
            const auto strut = strutOf(partial, whole);
            if (strut || std::find(type.begin(), type.end(), atoms.dock) != type.end()) {
                bars.push_back({q.window, q.top, attributes->map_state == XCB_MAP_STATE_VIEWABLE, strut,
                                attributes->your_event_mask});
                continue;
            }
            const bool client = state && state->type != XCB_NONE;
            if (tree && !client && attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                    level.emplace_back(children[i], q.top);
            }
        }
    }
    return bars;
}

std::vector<xcb_window_t> childrenOf(const X11Reply<xcb_query_tree_reply_t>& tree)
{
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

std::vector<X11Bar> findX11Bars(xcb_connection_t* connection, xcb_window_t root)
{
    return walk(connection, childrenOf(answer(connection, xcb_query_tree_reply, xcb_query_tree(connection, root))));
}

std::vector<X11Bar> findX11BarsIn(xcb_connection_t* connection, xcb_window_t top)
{
    return walk(connection, {top});
}

std::vector<X11Bar> readX11Bars(xcb_connection_t* connection, const std::vector<xcb_window_t>& windows)
{
    return walk(connection, windows, 1);
}

}  // namespace zelmor
