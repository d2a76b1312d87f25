#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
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

// Whether the window manager says it keeps `hint` (the root window's _NET_SUPPORTED lists it). A
// round trip.
bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint);

// Asks the window manager something about `window` as EWMH has it: a client message of `type` with
// up to five 32-bit values, sent to the root window. Not flushed.
void sendWindowManagerRequest(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                              std::initializer_list<std::uint32_t> values);

}  // namespace zelmor
