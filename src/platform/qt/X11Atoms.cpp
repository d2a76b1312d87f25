#include "X11Atoms.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace zelmor {

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

bool hasSelectionOwner(xcb_connection_t* connection, std::string_view name)
{
    const xcb_atom_t selection = internAtom(connection, name);
    if (selection == XCB_ATOM_NONE)
        return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

void addWindowStates(xcb_connection_t* connection, xcb_window_t window, std::initializer_list<xcb_atom_t> states)
{
    const xcb_atom_t property = internAtom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> set;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        set.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
    }
    std::free(reply);
    for (const xcb_atom_t wanted : states)
        if (wanted != XCB_ATOM_NONE && std::find(set.begin(), set.end(), wanted) == set.end())
            set.push_back(wanted);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(set.size()), set.data());
}

}  // namespace zelmor
