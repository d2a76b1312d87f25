/*
 * Runs test D-Bus traffic on a private daemon and plays the notification server on it. PrivateBus
 * gives out connections to its own daemon's address, each under a new name, and disconnects every
 * one of them by name when it is destroyed. FakeNotificationServer registers itself as a virtual
 * object at the notifications path on one such connection, answers the calls the display makes,
 * keeps each Notify message, and sends signals back over that same connection.
 */
#include "PrivateBus.h"

namespace zelmor {

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    for (const auto& name : connectionNames_)
        QDBusConnection::disconnectFromBus(name);
}

QDBusConnection PrivateBus::connect()
{
    // The object's address and a running count make each name unique; Qt returns an existing
    // connection when a name is reused. For example, a bus at address 4096 names its second
    // connection "private-bus-4096-1".
    const QString name = QStringLiteral("private-bus-%1").arg(reinterpret_cast<quintptr>(this)) +
                         QStringLiteral("-%1").arg(connectionNames_.size());
    connectionNames_.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(daemon_.address()), name);
}

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection) : connection_(std::move(connection))
{
    connection_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
    connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

bool FakeNotificationServer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (silent) {
        // A delayed reply stops Qt from answering for us, so the caller waits until its own D-Bus
        // timeout.
        message.setDelayedReply(true);  // and never answer
        return true;
    }
    const QString member = message.member();
    if (member == QLatin1String("GetCapabilities")) {
        connection.send(message.createReply(QVariant(capabilities)));
    } else if (member == QLatin1String("GetServerInformation")) {
        connection.send(message.createReply(QList<QVariant>{"fake", "zelmor", "1", "1.2"}));
    } else if (member == QLatin1String("Notify")) {
        notifications.push_back(message);
        // Ids count up from nextId_, so the first Notify is answered with 7, the next with 8, and
        // so on.
        connection.send(message.createReply(QVariant(nextId_++)));
        emit notified();
    } else {
        // Other members are left unhandled, so Qt deals with them.
        return false;
    }
    return true;
}

QString FakeNotificationServer::introspect(const QString&) const
{
    return {};
}

void FakeNotificationServer::emitSignal(const QString& name, const QList<QVariant>& arguments)
{
    auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                             QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(arguments);
    connection_.send(signal);
}

}  // namespace zelmor
