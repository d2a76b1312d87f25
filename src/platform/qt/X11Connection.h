#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace zelmor {

// An xcb reply (or error), freed as xcb asks; null where the server gave none.
struct X11ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using X11Reply = std::unique_ptr<Reply, X11ReplyFree>;

// The application's connection to its X server: Qt's, open as long as the QGuiApplication. Null
// off X11 and while no QGuiApplication exists. Main thread only.
xcb_connection_t* applicationX11Connection();

// The application's connection when its X server has the shape extension; null otherwise.
xcb_connection_t* applicationShapingConnection();

// The number of the application's default X screen (the n of DISPLAY=:0.n); 0 off X11.
int applicationX11Screen();

// That screen: its root window and size in device pixels. Null off X11.
const xcb_screen_t* applicationX11RootScreen();

// The atom of `name` on the application's X server, interned on its first use and kept for the
// application's life: shows and checks that come often cost no round trip. XCB_ATOM_NONE off X11
// or when the server does not answer (asked again next time). Main thread only.
xcb_atom_t applicationAtom(std::string_view name);

}  // namespace zelmor
