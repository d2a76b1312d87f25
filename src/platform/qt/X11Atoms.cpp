/*
 * Interns atoms and asks for selection owners, each with a blocking round trip. Also merges states
 * into a window's _NET_WM_STATE by reading it, appending what is missing and writing the whole
 * list back.
 */
#include "X11Atoms.h"

#include "X11Connection.h"
#include "X11Windows.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zelmor {

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
    // With only_if_exists 0 the server creates the atom if needed. Any failed reply yields
    // XCB_ATOM_NONE.
    const X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

bool hasSelectionOwner(xcb_connection_t* connection, std::string_view name)
{
    const xcb_atom_t selection = internAtom(connection, name);
    if (selection == XCB_ATOM_NONE)
        return false;
    const X11Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void addWindowStates(xcb_window_t window, std::initializer_list<xcb_atom_t> states)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_atom_t property = applicationAtom("_NET_WM_STATE");
    if (!connection || property == XCB_ATOM_NONE)
        return;
    // `set` grows as it goes, so duplicates within `states` are skipped too: existing {A} with
    // states {A, NONE, B, B} becomes {A, B}.
    std::vector<xcb_atom_t> set = propertyValues(connection, window, property, XCB_ATOM_ATOM);
    for (const xcb_atom_t wanted : states)
        if (wanted != XCB_ATOM_NONE && std::find(set.begin(), set.end(), wanted) == set.end())
            set.push_back(wanted);
    // Replace mode writes the merged list whole. Nothing is flushed here.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(set.size()), set.data());
}

}  // namespace zelmor
