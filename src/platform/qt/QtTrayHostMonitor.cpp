/*
 * Keeps one flag per tray kind current without polling. Owner changes of the
 * StatusNotifierWatcher's bus name and its host signals start asynchronous property reads. XFixes
 * selection events on the root window, seen through a native event filter, track the XEmbed
 * selection owner. Both flags are read once, synchronously, in the constructor. Every later change
 * goes through setStatusNotifierHost or setXEmbedTray, which compare isAvailable before and after
 * and call the listeners only when the answer flips.
 */
#include "platform/qt/QtTrayHostMonitor.h"

#include "platform/qt/X11Connection.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace zelmor {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int startReadTimeoutMs = 1000;  // a watcher that hangs must not hold up the start

// A Properties.Get call; the reply holds the Boolean wrapped in one variant, which hostRegistered
// unwraps.
QDBusMessage hostRegisteredQuery()
{
    auto query = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query.setArguments({watcherInterface, QStringLiteral("IsStatusNotifierHostRegistered")});
    return query;
}

// No watcher, an error or anything but a true Boolean: no host.
bool hostRegistered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
           && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

}  // namespace

struct QtTrayHostMonitor::XEmbedSelection {
    xcb_connection_t* connection;
    xcb_atom_t atom;
    std::uint8_t selectionNotify;  // the XFixes event's response type
};

QtTrayHostMonitor::QtTrayHostMonitor(QDBusConnection bus)
    : bus_(std::move(bus)), watcher_(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange)
{
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // Raised even when no read follows, so an answer still in flight from the previous
                // owner is dropped and cannot overwrite the state for the new one.
                ++readGeneration_;
                if (newOwner.isEmpty())
                    setStatusNotifierHost(false);
                else
                    readStatusNotifierHost();
            });
    // Either signal only starts a fresh read of the property; neither sets the flag from the
    // signal itself.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(QString(), watcherPath, watcherInterface, QString::fromLatin1(signal), this,
                     SLOT(readStatusNotifierHost()));
    // A timeout gives an error reply, which counts as no host. No listener can be registered yet,
    // so nothing is announced for this first read.
    if (bus_.isConnected())
        statusNotifierHost_ = hostRegistered(bus_.call(hostRegisteredQuery(), QDBus::Block, startReadTimeoutMs));
    watchXEmbedTray();
}

QtTrayHostMonitor::~QtTrayHostMonitor()
{
    // xembed_ is set only when the filter was installed, so it also tells whether there is a
    // filter to remove.
    if (xembed_)
        qGuiApp->removeNativeEventFilter(this);
}

bool QtTrayHostMonitor::isAvailable() const
{
    // Example: kind settled as StatusNotifierItem, then the host leaves while an XEmbed tray
    // stays: the result is false, because the item already made would not show in the other tray.
    if (statusNotifierKind_)
        return *statusNotifierKind_ ? statusNotifierHost_ : xembedTray_;
    return statusNotifierHost_ || xembedTray_;
}

QtTrayHostMonitor::TrayKind QtTrayHostMonitor::settleTrayKind()
{
    // Only the first call takes a snapshot: with no host registered at that moment the kind is
    // xembed for the rest of the run, even if a host registers a second later.
    if (!statusNotifierKind_)
        statusNotifierKind_ = statusNotifierHost_;
    return *statusNotifierKind_ ? TrayKind::statusNotifierItem : TrayKind::xembed;
}

Subscription QtTrayHostMonitor::observeChanges(std::function<void()> changed)
{
    return listeners_.add(std::move(changed));
}

void QtTrayHostMonitor::readStatusNotifierHost()
{
    if (!bus_.isConnected())
        return;
    // Each read takes its own generation; a later read or an owner change makes this one's answer
    // stale.
    const auto generation = ++readGeneration_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuery()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (generation == readGeneration_)
            setStatusNotifierHost(hostRegistered(call->reply()));
    });
}

// Follows the selection's owner through XFixes: an owner taking it, its window destroyed, its
// client gone.
void QtTrayHostMonitor::watchXEmbedTray()
{
    // Null off X11; then no filter is installed and xembedTray_ stays false.
    xcb_connection_t* connection = applicationX11Connection();
    if (!connection)
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return;
    // The version Qt agreed on this connection (the server keeps the last one asked).
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    // The first screen's, as for the pointer: Qt's windows live there on every single-display desktop.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t selection = applicationAtom("_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE)
        return;
    // selectionNotify is the extension's first event code plus the SelectionNotify offset, the
    // value nativeEventFilter compares against.
    xembed_ = std::make_unique<XEmbedSelection>(XEmbedSelection{
        connection, selection, std::uint8_t(extension->first_event + XCB_XFIXES_SELECTION_NOTIFY)});
    qGuiApp->installNativeEventFilter(this);
    xcb_xfixes_select_selection_input(connection, root, xembed_->atom,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Read after selecting, so that an owner arriving in between is not missed.
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, xembed_->atom), nullptr);
    xembedTray_ = owner && owner->owner != XCB_NONE;
    std::free(owner);
}

bool QtTrayHostMonitor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit that marks events sent by another client, so those match
    // too. xembed_ is never null here, because the filter is installed only after it is set.
    if ((event->response_type & 0x7f) != xembed_->selectionNotify)
        return false;
    const auto* notify = static_cast<const xcb_xfixes_selection_notify_event_t*>(message);
    if (notify->selection == xembed_->atom)
        setXEmbedTray(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify->owner != XCB_NONE);
    return false;  // Qt follows selections of its own through the same events
}

void QtTrayHostMonitor::setStatusNotifierHost(bool registered)
{
    const bool wasAvailable = isAvailable();
    statusNotifierHost_ = registered;
    announceIfChanged(wasAvailable);
}

void QtTrayHostMonitor::setXEmbedTray(bool owned)
{
    const bool wasAvailable = isAvailable();
    xembedTray_ = owned;
    announceIfChanged(wasAvailable);
}

// Example: statusNotifierHost_ turning true while xembedTray_ was already true leaves the answer
// true, so no listener is called.
void QtTrayHostMonitor::announceIfChanged(bool wasAvailable)
{
    if (isAvailable() != wasAvailable)
        listeners_.call();
}

}  // namespace zelmor
