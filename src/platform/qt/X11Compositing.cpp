/*
 * Names the screen's selection (_NET_WM_CM_S0 for screen 0) and asks whether it has an owner; true
 * without X.
 */
#include "X11Compositing.h"

#include "X11Atoms.h"
#include "X11Connection.h"

#include <xcb/xcb.h>

#include <string>

namespace zelmor {

bool isCompositingManagerRunning()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return true;
    return hasSelectionOwner(connection, "_NET_WM_CM_S" + std::to_string(applicationX11Screen()));
}

}  // namespace zelmor
