#pragma once

#include "support/PrivateDBusDaemon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelmor {

// A dbus-daemon of its own for one test that activates nothing, stopped with the object.
// Connections made through it are closed first.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return daemon_.isRunning(); }
    // A new connection to this bus.
    QDBusConnection connect();

private:
    PrivateDBusDaemon daemon_;
    QStringList connectionNames_;
};

// The desktop's notification server as far as the display uses it. Replies with ids from 7 up,
// or, while silent, never.
class FakeNotificationServer final : public QDBusVirtualObject {
    Q_OBJECT

public:
    explicit FakeNotificationServer(QDBusConnection connection);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

    // Sends one of the server's signals, as the server would.
    void emitSignal(const QString& name, const QList<QVariant>& arguments);

    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    bool silent = false;
    std::vector<QDBusMessage> notifications;

signals:
    void notified();

private:
    QDBusConnection connection_;
    uint nextId_ = 7;
};

}  // namespace zelmor
