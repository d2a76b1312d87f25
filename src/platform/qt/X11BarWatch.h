#pragma once

#include "X11Struts.h"
#include "X11WorkAreas.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zelmor {

// Follows the work areas the window manager publishes (X11WorkAreaFacts) and the edges the
// desktop's shown bars reserve (the bars found as findX11Bars finds them), from the X server's
// events on Qt's connection: the root window's work areas, current desktop and supported hints
// written or removed, each bar's own events, changes of its struts. Only where no work area is
// published (i3, awesome, herbstluftwm) does it hear of every window shown, hidden or gone under
// the root window, to find bars as they come; elsewhere the bars are sought again as the window
// manager publishes other work areas, and among the windows it newly lists as managed
// (_NET_CLIENT_LIST), so other windows' moves never wake the application. Nothing is read while
// nothing changes; a window shown under the root window costs a round trip or two, a change of a
// bar, of the published work areas or of the windows listed one to three. The event masks it adds
// to Qt's (on the root window and on the bars) are taken back when it goes. One per application;
// main thread only.
class X11BarWatch final : private QAbstractNativeEventFilter {
public:
    // Calls `changed` when the edges the shown bars reserve change (a bar shown, hidden or gone,
    // or reserving other edges), and when a work area is published or withdrawn. Null off X11.
    static std::unique_ptr<X11BarWatch> create(std::function<void()> changed);
    // The application's watch while one exists, else null.
    static const X11BarWatch* running();
    ~X11BarWatch() override;
    X11BarWatch(const X11BarWatch&) = delete;
    X11BarWatch& operator=(const X11BarWatch&) = delete;

    // What is known now: the published work areas and the shown bars' struts (the screen's size left
    // empty). No round trip.
    X11WorkAreaFacts facts() const;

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
    // Reads the published work areas again and, where they changed, hears of the root window's
    // children only while none is published and seeks the bars anew; whether they changed.
    bool republished();
    // Follows the bars among the windows the window manager lists that it did not list before;
    // whether what they reserve changed.
    bool managedBarsCame();
    bool publishes() const { return published_.published || !published_.perMonitor.empty(); }
    // Adds or takes back the root window's substructure events as nothing or something is published.
    void selectRootEvents();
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
    bool hearsChildren_ = false;  // the root window's substructure events selected
    xcb_atom_t workArea_, currentDesktop_, supported_, clientList_, strutPartial_, strut_;
    X11WorkAreaFacts published_;  // the struts left empty
    xcb_atom_t monitorWorkAreas_ = XCB_ATOM_NONE;  // of the current desktop
    std::vector<xcb_window_t> managed_;  // the windows the window manager listed last, sorted
    std::map<xcb_window_t, Followed> bars_;
    std::map<xcb_window_t, X11Strut> reserved_;  // by the shown bars
};

}  // namespace zelmor
