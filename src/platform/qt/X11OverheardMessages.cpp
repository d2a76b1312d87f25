#include "X11OverheardMessages.h"

#include "X11Connection.h"
#include "X11Windows.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace zelmor {

namespace {

// What the EWMH has clients send to the root window for the window manager and Qt has no answer
// for, and openbox's news of a window's WM_STATE, sent there for old KDE pagers. Qt drops the other
// such requests itself (_NET_WM_STATE, WM_CHANGE_STATE), and reads _NET_ACTIVE_WINDOW as a focus change.
constexpr std::array<std::string_view, 8> overheardKinds = {
    "_NET_WM_MOVERESIZE",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_RESTACK_WINDOW",
    "_NET_CLOSE_WINDOW",
    "_NET_WM_DESKTOP",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_WM_FULLSCREEN_MONITORS",
    "_KDE_WM_CHANGE_STATE",
};

// All interned in one go: a round trip in all, not one each.
std::vector<xcb_atom_t> internAll(xcb_connection_t* connection)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (std::string_view name : overheardKinds)
        cookies.push_back(xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        const X11Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        if (reply)
            atoms.push_back(reply->atom);
    }
    return atoms;
}

}  // namespace

std::unique_ptr<X11OverheardMessages> X11OverheardMessages::create()
{
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return nullptr;
    return std::unique_ptr<X11OverheardMessages>(new X11OverheardMessages(connection, internAll(connection)));
}

X11OverheardMessages::X11OverheardMessages(xcb_connection_t* connection, std::vector<xcb_atom_t> kinds)
    : connection_(connection), kinds_(std::move(kinds))
{
    qGuiApp->installNativeEventFilter(this);
}

X11OverheardMessages::~X11OverheardMessages()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11OverheardMessages::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* sent = reinterpret_cast<const xcb_client_message_event_t*>(event);
    return isMadeOn(connection_, sent->window) && std::ranges::find(kinds_, sent->type) != kinds_.end();
}

}  // namespace zelmor
