#pragma once

#include "X11Struts.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zelmor {

// Follows the edges the desktop's shown bars reserve (the bars found as findX11Bars finds them) and
// whether the window manager publishes a work area, from the X server's events on Qt's connection:
// windows shown, hidden or gone under the root window, each bar's own, changes of its struts,
// _NET_WORKAREA written or removed. Nothing is read while nothing changes; a window shown under the
// root window costs a round trip or two, a change of a bar one. The event masks it adds to Qt's
// (on the root window and on the bars) are taken back when it goes. One per application; main
// thread only.
class X11BarWatch final : private QAbstractNativeEventFilter {
public:
    // Calls `changed` when the edges the shown bars reserve change (a bar shown, hidden or gone,
    // or reserving other edges), and when a work area is published or withdrawn. Null off X11.
    static std::unique_ptr<X11BarWatch> create(std::function<void()> changed);
    ~X11BarWatch() override;
    X11BarWatch(const X11BarWatch&) = delete;
    X11BarWatch& operator=(const X11BarWatch&) = delete;

private:
    struct Followed {
        xcb_window_t top;              // the root window's child that holds the bar
        std::uint32_t eventMaskBefore;  // what this client had selected on it before
    };

    X11BarWatch(xcb_connection_t* connection, xcb_window_t root, std::function<void()> changed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void shownUnderRoot(xcb_window_t window);
    void hiddenOrGone(xcb_window_t window, bool gone);
    void reparented(xcb_window_t window, xcb_window_t parent);
    void propertyChanged(const xcb_property_notify_event_t& notify);
    // Selects the events of the bars not yet followed; whether there were any.
    bool follow(const std::vector<X11Bar>& bars);
    // Reads what the followed bars reserve now; whether it changed.
    bool reread();
    bool holdsBar(xcb_window_t top) const;
    xcb_window_t topOf(xcb_window_t window) const;

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::function<void()> changed_;
    std::uint32_t rootEventMaskBefore_ = 0;
    xcb_atom_t workArea_, strutPartial_, strut_;
    bool workAreaPublished_ = false;
    std::map<xcb_window_t, Followed> bars_;
    std::map<xcb_window_t, X11Strut> reserved_;  // by the shown bars
};

}  // namespace zelmor
