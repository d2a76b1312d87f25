#pragma once

// Other clients of the X server the tests run on, each on a connection of its own: another
// application's window, and the parts of window managers a test plays (a frame around a window, a
// window manager that places docks its own way, one that takes activation requests, one that
// guards the focus against windows the user did not ask for, ones with workspaces, one that starts
// as i3 does). Those that answer requests are served by the test's Qt event loop.

#include <QRect>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace zelmor::testing {

// A client with a connection of its own.
class OtherClient {
public:
    OtherClient();
    // After a round trip: the server may drop requests still waiting when a connection closes.
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t rootWindow() const { return root_; }
    xcb_window_t inputFocus() const;
    // At the server's `time`, as a window manager focuses a window on a click at that time.
    void focus(xcb_window_t window, xcb_timestamp_t time = XCB_CURRENT_TIME);
    // Moves a window as a window manager does.
    void move(xcb_window_t window, QPoint place);
    std::vector<std::uint32_t> property(xcb_window_t window, xcb_atom_t name) const;
    xcb_atom_t atom(std::string_view name) const;
    // Types the key that carries `keysym` in the server's keyboard mapping, as a hand does (XTest).
    void type(xcb_keysym_t keysym);
    // Moves the pointer to `point` (global) as a hand does, and presses and lets go its first button there.
    void moveTo(QPoint point);
    void click(QPoint point);
    // The server's time now: what it reports of a property change on a window of this client.
    std::optional<xcb_timestamp_t> serverTime();
    // Whether `upper` is stacked above `lower`, both children of the root window.
    bool isAbove(xcb_window_t upper, xcb_window_t lower) const;

protected:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
};

// Another application's window (200 x 100 at 0,600) that can take the keyboard.
class ForeignWindow : public OtherClient {
public:
    ForeignWindow();
    xcb_window_t window() const { return window_; }
    void takeKeyboard() { focus(window_); }
    bool hasKeyboard() const { return inputFocus() == window_; }

private:
    xcb_window_t window_ = XCB_NONE;
};

// A window manager's frame around one window, made as a window manager makes it: it follows the
// window's requests to move and resize, and keeps the input shape the window had when it was
// framed, as xfwm4 does. The window goes back to the root window when the frame goes.
class Frame : public OtherClient {
public:
    explicit Frame(xcb_window_t client);

    bool holdsClient() const;
    // The bounds of where the frame takes pointer input, on the screen.
    QRect inputBounds() const;

private:
    void serve();

    xcb_window_t client_;
    xcb_window_t frame_ = XCB_NONE;
    QSocketNotifier notifier_;
};

// A window manager that puts every dock at its own spot, 32 px in from the screen's corner,
// whatever place it asks for (as weston's does), and other windows where they ask to be, or at the
// screen's centre (as sway does).
class DockPlacingWindowManager : public OtherClient {
public:
    enum class OtherWindows { whereAsked, centred };

    explicit DockPlacingWindowManager(OtherWindows others = OtherWindows::whereAsked);

private:
    void serve();
    bool isDock(xcb_window_t window) const;
    // Where the window manager puts a window of that size that asks for `asked`.
    QPoint place(xcb_window_t window, QPoint asked, QSize size) const;

    OtherWindows others_;
    QSize screen_;
    QSocketNotifier notifier_;
};

// A window manager that frames every window it maps, as i3 frames its bar, and lists none in
// _NET_CLIENT_LIST. A frame goes with its window.
class FramingWindowManager : public OtherClient {
public:
    FramingWindowManager();

private:
    void serve();
    void frame(xcb_window_t window);

    QSocketNotifier notifier_;
};

// The window manager's side of activation: it announces that it takes _NET_ACTIVE_WINDOW requests
// and reads those sent to the root window.
class ActivatingWindowManager : public OtherClient {
public:
    struct Request {
        xcb_window_t window;
        std::uint32_t source;  // 1: an application, 2: the user's direct action
        xcb_timestamp_t time;  // the requester's, or 0 (XCB_CURRENT_TIME) from a client that tells none
    };

    ActivatingWindowManager();
    ~ActivatingWindowManager();

    // The next activation request, within the usual wait.
    std::optional<Request> nextRequest();
};

// A window manager that prevents focus stealing, as marco and openbox do: it maps each window where
// it asks to be, focusing it only when its _NET_WM_USER_TIME is later than the user's last action,
// and honours a _NET_ACTIVE_WINDOW request only when it carries a time no older than that action.
class FocusGuardingWindowManager : public OtherClient {
public:
    FocusGuardingWindowManager();
    ~FocusGuardingWindowManager();

    // The user clicks `window` (mapped before the window manager started): it is focused at the
    // click's time.
    void clickOn(xcb_window_t window);

private:
    void serve();
    void focus(xcb_window_t window, xcb_timestamp_t time);
    bool isRecent(xcb_timestamp_t time) const;

    xcb_window_t clock_ = XCB_NONE;  // its property changes tell the server's time
    xcb_window_t clicked_ = XCB_NONE;
    xcb_timestamp_t lastUserTime_ = 0;
    QSocketNotifier notifier_;
};

// A window manager with workspaces, as openbox is: it takes WM_S0 and the windows shown already,
// maps each window where it asks to be (or, as awesome, a dock at a spot of its own: 32 px in from
// the screen's corner), puts it on the first workspace (_NET_WM_DESKTOP 0) and takes
// that off again as the window is withdrawn, and lists the windows it manages (_NET_CLIENT_LIST).
// Where it lists _NET_WM_DESKTOP as supported, it moves a window it manages to the workspace a
// request names, 0xFFFFFFFF for all of them. It has no sticky state.
class WorkspacesWindowManager : public OtherClient {
public:
    // What a window carried as the window manager took it on.
    struct Taken {
        bool sticky;      // _NET_WM_STATE_STICKY
        bool hasDesktop;  // a _NET_WM_DESKTOP of its own
    };

    enum class Docks { whereAsked, atOwnSpot };

    explicit WorkspacesWindowManager(bool listsDesktops = true, Docks docks = Docks::whereAsked);
    ~WorkspacesWindowManager();

    // The window's _NET_WM_DESKTOP, none where it has none.
    std::optional<std::uint32_t> desktop(xcb_window_t window) const;
    const std::vector<Taken>& taken() const { return taken_; }
    // The requests for a workspace so far, and those among them for windows it did not manage.
    int requests() const { return requests_; }
    int requestsForOthers() const { return requestsForOthers_; }

private:
    void serve();
    void take(xcb_window_t window);
    void withdrawn(xcb_window_t window);
    void list();

    bool listsDesktops_;
    Docks docks_;
    xcb_window_t check_ = XCB_NONE;
    std::set<xcb_window_t> managed_;
    std::vector<Taken> taken_;
    int requests_ = 0;
    int requestsForOthers_ = 0;
    QSocketNotifier notifier_;
};

// A window manager that starts as i3 does, also in place of one before it (restarted or replacing
// it): it takes WM_S0, tells it runs (_NET_SUPPORTING_WM_CHECK), makes its frame across the screen
// above every window there, and then lists the windows it manages (_NET_CLIENT_LIST). It stacks its
// frames among themselves only, so a window that bypasses it stays under them unless raised. It
// redirects nothing: another test window manager may place the windows. Its windows go with it.
class FrameStackingWindowManager : public OtherClient {
public:
    // `whileTakingOver` runs once it owns WM_S0, before it tells it runs: as the window manager it
    // replaces lets its windows go.
    explicit FrameStackingWindowManager(const std::function<void()>& whileTakingOver = {});
    ~FrameStackingWindowManager();

    // As a window manager being replaced lets its windows go (openbox): it lists them anew.
    void letWindowsGo();

    xcb_window_t frame() const { return frame_; }
    // As an application's window comes: a frame above every window there, and the hints written
    // anew; the selection stays with it.
    xcb_window_t frameAnotherWindow();

private:
    xcb_window_t makeFrame();
    void tellRunningAndList();

    xcb_window_t check_ = XCB_NONE;
    xcb_window_t frame_ = XCB_NONE;
};

}  // namespace zelmor::testing
