#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace zelmor {

// Tells when a window manager that starts, restarts in place (i3's restart) or replaces another
// has taken on the windows already shown: it takes the selection WM_S<n>, tells it runs
// (_NET_SUPPORTING_WM_CHECK), makes its frames and then lists the windows it manages
// (_NET_CLIENT_LIST) on the root window. It hears of the selection through XFixes, and of the root
// window's properties through the events Qt selects already: nothing reaches the application while
// the window manager stays. Main thread only.
class X11WindowManagerWatch final : private QAbstractNativeEventFilter {
public:
    // Calls `arrived` once such a window manager lists its windows. Null off X11, or where the X
    // server lacks XFixes.
    static std::unique_ptr<X11WindowManagerWatch> create(std::function<void()> arrived);
    ~X11WindowManagerWatch() override;
    X11WindowManagerWatch(const X11WindowManagerWatch&) = delete;
    X11WindowManagerWatch& operator=(const X11WindowManagerWatch&) = delete;

private:
    // How far a window manager that took the selection has come.
    enum class Arrival { none, selectionTaken, running };

    struct Atoms {
        xcb_atom_t selection;
        xcb_atom_t check;
        xcb_atom_t clientList;
    };

    X11WindowManagerWatch(xcb_window_t root, std::uint8_t selectionNotify, Atoms atoms, std::function<void()> arrived);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void propertyWritten(xcb_atom_t property);

    xcb_window_t root_;
    std::uint8_t selectionNotify_;  // the XFixes event's response type
    Atoms atoms_;
    std::function<void()> arrived_;
    Arrival arrival_ = Arrival::none;
};

}  // namespace zelmor
