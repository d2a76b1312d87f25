/*
 * On X11 only, installs an application-wide event filter; each time a parentless window with a
 * native handle is shown, it adds the skip-taskbar and skip-pager states through addWindowStates.
 */
#include "X11TaskbarSkip.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace zelmor {

X11TaskbarSkip::X11TaskbarSkip()
{
    if (!applicationX11Connection())
        return;
    onX11_ = true;
    qGuiApp->installEventFilter(this);
}

X11TaskbarSkip::~X11TaskbarSkip()
{
    if (onX11_)
        qGuiApp->removeEventFilter(this);
}

// A window's show event comes before Qt maps it.
bool X11TaskbarSkip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        // Checking the handle first keeps winId() from creating a native window just to mark it.
        if (!window->parent() && window->handle())
            addWindowStates(xcb_window_t(window->winId()), {applicationAtom("_NET_WM_STATE_SKIP_TASKBAR"),
                                                             applicationAtom("_NET_WM_STATE_SKIP_PAGER")});
    }
    // The show event still reaches the window.
    return false;
}

}  // namespace zelmor
