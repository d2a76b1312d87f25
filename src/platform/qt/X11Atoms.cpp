#include "X11Atoms.h"

#include "X11Connection.h"

#include <algorithm>

namespace zelmor {

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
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

bool isViewable(xcb_connection_t* connection, xcb_window_t window)
{
    // A window gone since is an error answered here, not one for Qt's event queue.
    xcb_generic_error_t* error = nullptr;
    const X11Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), &error));
    const X11Reply<xcb_generic_error_t> answered(error);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::uint32_t> propertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type)
{
    const X11Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    // A property of another type comes back with its type and no value.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

void addWindowStates(xcb_window_t window, std::initializer_list<xcb_atom_t> states)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_atom_t property = applicationAtom("_NET_WM_STATE");
    if (!connection || property == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> set = propertyValues(connection, window, property, XCB_ATOM_ATOM);
    for (const xcb_atom_t wanted : states)
        if (wanted != XCB_ATOM_NONE && std::find(set.begin(), set.end(), wanted) == set.end())
            set.push_back(wanted);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        std::uint32_t(set.size()), set.data());
}

}  // namespace zelmor
