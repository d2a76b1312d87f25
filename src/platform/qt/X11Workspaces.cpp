#include "X11Workspaces.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <QWindow>

#include <xcb/xcb.h>

namespace zelmor {

void showOnEveryWorkspace(QWindow& window)
{
    addWindowStates(xcb_window_t(window.winId()), {applicationAtom("_NET_WM_STATE_STICKY")});
}

}  // namespace zelmor
