#pragma once

#include <cstdint>

class QWindow;

namespace zelmor {

// Asks the window manager to activate a shown window on the user's behalf: a _NET_ACTIVE_WINDOW
// request marked as a direct user action (source indication 2, as a pager sends), which window
// managers honour whatever the application's last input was. For a window shown in answer to a
// click that another client received, a tray host's: the application's own time of last input is
// then stale, and KWin's focus-stealing prevention refuses an ordinary request (under XWayland a
// click on a Wayland panel never reaches the X side at all). Where no window manager takes such
// requests (a bare X server), and off X11, the window asks Qt instead, which sets the X input
// focus itself. The request carries the X server's time, read first: it goes out once the
// server's answer comes through the event loop. Main thread only.
void activateForUser(QWindow& window);
// The same request, where a window manager takes it: false where none does (a bare X server, or
// off X11), and nothing is asked then.
bool askWindowManagerToActivate(QWindow& window);
// The same request for another client's window, the server's time read through `clock` (a window
// of ours, shown or not); sent only if `window` is still shown then.
bool askWindowManagerToActivate(std::uint32_t window, QWindow& clock);

}  // namespace zelmor
