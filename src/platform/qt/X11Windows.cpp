#include "X11Windows.h"

#include "X11Connection.h"

namespace zelmor {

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
    return propertyValues(connection, xcb_get_property(connection, 0, window, property, type, 0, 1024));
}

std::vector<std::uint32_t> propertyValues(xcb_connection_t* connection, xcb_get_property_cookie_t asked)
{
    xcb_generic_error_t* error = nullptr;
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, asked, &error));
    const X11Reply<xcb_generic_error_t> answered(error);
    // A property of another type comes back with its type and no value.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

bool isMadeOn(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

}  // namespace zelmor
