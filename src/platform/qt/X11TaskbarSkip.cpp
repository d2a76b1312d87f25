#include "X11TaskbarSkip.h"

#include "X11Atoms.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace zelmor {

X11TaskbarSkip::X11TaskbarSkip()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    auto* connection = x11->connection();
    atoms_ = {internAtom(connection, "_NET_WM_STATE"), internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
              internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    connection_ = connection;
    qGuiApp->installEventFilter(this);
}

X11TaskbarSkip::~X11TaskbarSkip()
{
    if (connection_)
        qGuiApp->removeEventFilter(this);
}

// A window's show event comes before Qt maps it.
bool X11TaskbarSkip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (!window->parent() && window->handle())
            mark(xcb_window_t(window->winId()));
    }
    return false;
}

// Adds the two marks to the states already set on the window (read first, so none is lost).
void X11TaskbarSkip::mark(std::uint32_t window) const
{
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    std::vector<xcb_atom_t> states;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms_.state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
    }
    std::free(reply);
    for (const xcb_atom_t wanted : {atoms_.skipTaskbar, atoms_.skipPager})
        if (std::find(states.begin(), states.end(), wanted) == states.end())
            states.push_back(wanted);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms_.state, XCB_ATOM_ATOM, 32,
                        std::uint32_t(states.size()), states.data());
}

}  // namespace zelmor
