#pragma once

#include <string>
#include <vector>

namespace zelmor {

// What tells that an X server is a Wayland compositor's XWayland: the session's environment, or
// the server itself, whose environment a login may lack.
struct XWaylandSigns {
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY; null when unset
    const char* sessionType = nullptr;     // XDG_SESSION_TYPE; null when unset
    bool hasXWaylandExtension = false;     // Xwayland 23.1 and later have it
    std::vector<std::string> outputNames;  // the server's RandR outputs; older ones name them XWAYLAND0…

    bool pointToXWayland() const;
};

// Whether the application's X server is a Wayland compositor's XWayland: it runs on xcb and one
// of XWaylandSigns shows it, the output names as Qt's screens have them. There the X server sees
// the pointer only over X windows and may ignore input shapes. The server is asked once per
// connection.
bool isXWaylandSession();

}  // namespace zelmor
