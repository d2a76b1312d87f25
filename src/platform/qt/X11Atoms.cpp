#include "X11Atoms.h"

#include <cstdint>
#include <cstdlib>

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

}  // namespace zelmor
