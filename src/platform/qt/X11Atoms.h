#pragma once

#include <xcb/xcb.h>

#include <initializer_list>
#include <string_view>

namespace zelmor {

// The atom of `name` on `connection`, made if it does not exist yet; XCB_ATOM_NONE when the server
// does not answer. A round trip each call: on the application's connection, applicationAtom keeps it.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name);

// Whether some client owns the selection `name` (a window manager WM_S0, a compositing manager
// _NET_WM_CM_S0, a tray _NET_SYSTEM_TRAY_S0).
bool hasSelectionOwner(xcb_connection_t* connection, std::string_view name);

// Adds `states` to the _NET_WM_STATE of a window of the application, keeping the states already
// set and setting none twice. Before the window is mapped: a window manager reads them when it
// takes the window on. Does nothing off X11.
void addWindowStates(xcb_window_t window, std::initializer_list<xcb_atom_t> states);

}  // namespace zelmor
