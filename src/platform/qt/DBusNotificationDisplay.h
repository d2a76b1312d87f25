#pragma once

#include "platform/notifications/NotificationDisplay.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <map>
#include <string>

namespace zelmor {

// Shows notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Every call is asynchronous with a time-out; nothing blocks. A click
// arrives as ActionInvoked with the "default" key; the signal is broadcast to every client, so
// only the server ids this display was given count, until the server reports them closed.
class DBusNotificationDisplay final : public QObject, public NotificationDisplay {
    Q_OBJECT

public:
    struct Identity {
        QString appName;       // the build's display name
        QString desktopEntry;  // the desktop entry's name without ".desktop"
        QString iconName;      // the desktop entry's Icon, looked up in the icon theme by the server
    };

    DBusNotificationDisplay(QDBusConnection bus, Identity identity, int timeoutMilliseconds = 10'000);

    void checkServer(ErrorCompletion completion) override;
    void show(const NotificationRequest& request, ErrorCompletion completion) override;
    void setResponseHandler(std::function<void(const NotificationResponse&)> handler) override;

    // The body as a server that reads markup shows it as written.
    static QString escapedForMarkup(const QString& body);

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void notify(const NotificationRequest& request, bool bodyMarkup, ErrorCompletion completion);
    // Sends `call` and hands its reply, or the error's text, to `onReply`.
    void send(const QDBusMessage& call, std::function<void(const QDBusMessage& reply)> onReply,
              ErrorCompletion onError);

    QDBusConnection bus_;
    Identity identity_;
    int timeoutMilliseconds_;
    std::map<uint, std::string> shown_;  // server id -> request identifier
    std::function<void(const NotificationResponse&)> respond_;
};

}  // namespace zelmor
