#include "X11Activation.h"

#include "X11Atoms.h"
#include "X11Connection.h"
#include "X11Windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace zelmor {

namespace {

// The source indication of a request that stands for the user's own action.
constexpr std::uint32_t userActionSource = 2;

// The property whose change tells the server's time.
constexpr std::string_view timeProperty = "_ZELMOR_PRAYER_TIME";

// The root window of the window's screen when a window manager announces that it takes
// _NET_ACTIVE_WINDOW requests there (it lists the atom in the root's _NET_SUPPORTED).
std::optional<xcb_window_t> activationRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t request)
{
    const X11Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    if (!windowManagerSupports(connection, geometry->root, request))
        return std::nullopt;
    return geometry->root;
}

void sendActivation(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, xcb_timestamp_t time)
{
    // The requester's active window: none.
    sendWindowManagerRequest(connection, root, window, applicationAtom("_NET_ACTIVE_WINDOW"),
                             {userActionSource, time, XCB_NONE});
}

// An activation waiting for the server's time. Window managers take a request without one for a
// buggy client's (mutter, marco and muffin log it at each), and the time of the application's last
// input may be older than a focus change since, before which the window manager's own focus
// request would be refused. Data of zero length appended to a property of a window of ours (the
// clock) change nothing, yet the server reports the change with its time: the request goes out as
// that report arrives. Owned by the clock, so it goes with it; sends nothing for a window of ours
// hidden meanwhile, or another client's gone or unmapped meanwhile.
class PendingActivation final : public QObject, public QAbstractNativeEventFilter {
public:
    PendingActivation(QWindow& clock, xcb_window_t target, xcb_window_t root)
        : QObject(&clock),
          clock_(xcb_window_t(clock.winId())),
          target_(target),
          root_(root),
          property_(applicationAtom(timeProperty))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_connection_t* connection = applicationX11Connection();
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, clock_, property_, XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(connection);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window != clock_ || change->atom != property_ || change->state != XCB_PROPERTY_NEW_VALUE)
            return false;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_connection_t* connection = applicationX11Connection();
        xcb_delete_property(connection, clock_, property_);
        const bool wanted =
            target_ == clock_ ? static_cast<QWindow*>(parent())->isVisible() : isViewable(connection, target_);
        if (wanted)
            sendActivation(connection, target_, root_, change->time);
        xcb_flush(connection);
        deleteLater();
        return true;
    }

private:
    xcb_window_t clock_;
    xcb_window_t target_;
    xcb_window_t root_;
    xcb_atom_t property_;
};

}  // namespace

void activateForUser(QWindow& window)
{
    if (!askWindowManagerToActivate(window))
        window.requestActivate();
}

bool askWindowManagerToActivate(QWindow& window)
{
    return askWindowManagerToActivate(std::uint32_t(window.winId()), window);
}

bool askWindowManagerToActivate(std::uint32_t window, QWindow& clock)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_atom_t request = applicationAtom("_NET_ACTIVE_WINDOW");
    const xcb_atom_t property = applicationAtom(timeProperty);
    const std::optional<xcb_window_t> root = connection && request != XCB_ATOM_NONE && property != XCB_ATOM_NONE
                                                 ? activationRoot(connection, xcb_window_t(clock.winId()), request)
                                                 : std::nullopt;
    if (!root)
        return false;
    new PendingActivation(clock, window, *root);
    return true;
}

}  // namespace zelmor
