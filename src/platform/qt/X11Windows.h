#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace zelmor {

// Whether `window` exists and is shown (mapped, and its ancestors too). A window gone meanwhile is
// not, and leaves no error for Qt's event queue.
bool isViewable(xcb_connection_t* connection, xcb_window_t window);

// The values of a window's property of 32-bit items (atoms, windows, cardinals), up to 1024 of
// them; empty when the window lacks it, or it has another format or, unless `type` is
// XCB_GET_PROPERTY_TYPE_ANY, another type.
std::vector<std::uint32_t> propertyValues(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                          xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);

// The same of a property already asked for, so that several questions share one round trip.
std::vector<std::uint32_t> propertyValues(xcb_connection_t* connection, xcb_get_property_cookie_t asked);

// Whether `window` was made on `connection` (its id is of the connection's own range).
bool isMadeOn(xcb_connection_t* connection, xcb_window_t window);

}  // namespace zelmor
