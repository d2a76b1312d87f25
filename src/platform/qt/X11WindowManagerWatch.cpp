#include "X11WindowManagerWatch.h"

#include "X11Connection.h"

#include <QGuiApplication>

#include <xcb/xfixes.h>

#include <string>
#include <utility>

namespace zelmor {

std::unique_ptr<X11WindowManagerWatch> X11WindowManagerWatch::create(std::function<void()> arrived)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_screen_t* screen = applicationX11RootScreen();
    if (!connection || !screen)
        return nullptr;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return nullptr;
    const Atoms atoms{applicationAtom("WM_S" + std::to_string(applicationX11Screen())),
                      applicationAtom("_NET_SUPPORTING_WM_CHECK"), applicationAtom("_NET_CLIENT_LIST")};
    if (atoms.selection == XCB_ATOM_NONE || atoms.check == XCB_ATOM_NONE || atoms.clientList == XCB_ATOM_NONE)
        return nullptr;
    // The version Qt agreed on this connection (the server keeps the last one asked).
    const X11Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    xcb_xfixes_select_selection_input(connection, screen->root, atoms.selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection);
    return std::unique_ptr<X11WindowManagerWatch>(new X11WindowManagerWatch(
        screen->root, std::uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY), atoms, std::move(arrived)));
}

X11WindowManagerWatch::X11WindowManagerWatch(xcb_window_t root, std::uint8_t selectionNotify, Atoms atoms,
                                             std::function<void()> arrived)
    : root_(root), selectionNotify_(selectionNotify), atoms_(atoms), arrived_(std::move(arrived))
{
    qGuiApp->installNativeEventFilter(this);
}

// The selection's events stay selected: another watch may still want them, and they come only as
// window managers change.
X11WindowManagerWatch::~X11WindowManagerWatch()
{
    qGuiApp->removeNativeEventFilter(this);
}

bool X11WindowManagerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == selectionNotify_) {
        const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
        if (notify->selection == atoms_.selection && notify->owner != XCB_NONE)
            arrival_ = Arrival::selectionTaken;
    } else if (type == XCB_PROPERTY_NOTIFY && arrival_ != Arrival::none) {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == root_ && notify->state == XCB_PROPERTY_NEW_VALUE)
            propertyWritten(notify->atom);
    }
    return false;  // Qt and the other watches read the same events
}

// A window manager being replaced may still list its windows as it lets them go; the one taking
// over tells it runs before it lists any.
void X11WindowManagerWatch::propertyWritten(xcb_atom_t property)
{
    if (property == atoms_.check) {
        arrival_ = Arrival::running;
    } else if (property == atoms_.clientList && arrival_ == Arrival::running) {
        arrival_ = Arrival::none;
        arrived_();
    }
}

}  // namespace zelmor
