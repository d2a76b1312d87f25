/*
 * Helpers on an xcb connection that read a window's state and properties with any error taken
 * here, test a window id against the connection's id range, and talk to the window manager through
 * the root window. windowManagerSupports reads _NET_SUPPORTED through the synchronous
 * propertyValues, which sends its request and reads the reply through the cookie-based one.
 */
#include "X11Windows.h"

#include "X11Connection.h"

#include <algorithm>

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
    // The value length is in bytes: 12 cardinals come back as 48 bytes and give 12 values.
    return {values, values + xcb_get_property_value_length(reply.get()) / sizeof(std::uint32_t)};
}

bool isMadeOn(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Ids the server gives this connection share resource_id_base in the bits outside
    // resource_id_mask; with base 0x04000000 and mask 0x001fffff, window 0x04000123 matches.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint)
{
    const auto supported = propertyValues(connection, root, applicationAtom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::ranges::find(supported, hint) != supported.end();
}

void sendWindowManagerRequest(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                              std::initializer_list<std::uint32_t> values)
{
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = type;
    // Values beyond five are dropped; unused slots stay zero from the value-initialized event.
    std::copy_n(values.begin(), std::min<size_t>(values.size(), 5), request.data.data32);
    // Sent to the root with substructure redirect and notify, as EWMH asks, so the window manager
    // selecting those on the root receives it.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
}

}  // namespace zelmor
