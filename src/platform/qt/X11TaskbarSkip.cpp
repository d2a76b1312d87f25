#include "X11TaskbarSkip.h"

#include "X11Atoms.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>


namespace zelmor {

X11TaskbarSkip::X11TaskbarSkip()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    auto* connection = x11->connection();
    atoms_ = {internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), internAtom(connection, "_NET_WM_STATE_SKIP_PAGER")};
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
            addWindowStates(static_cast<xcb_connection_t*>(connection_), xcb_window_t(window->winId()),
                            {atoms_.skipTaskbar, atoms_.skipPager});
    }
    return false;
}

}  // namespace zelmor
