/*
 * Sends notifications to the notification service on the session bus and turns clicks on them back
 * into responses. checkServer and show go through send, which makes an asynchronous call with the
 * time-out and routes the reply or the error text to one of two callbacks. show first asks for the
 * server's capabilities, then notify posts the notification and records the server's id for it
 * against the request identifier. The ActionInvoked and NotificationClosed signals look up and
 * drop entries in that map, so only notifications this object posted produce a response.
 */
#include "DBusNotificationDisplay.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace zelmor {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString defaultAction = QStringLiteral("default");

QDBusMessage methodCall(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

}  // namespace

DBusNotificationDisplay::DBusNotificationDisplay(QDBusConnection bus, Identity identity, int timeoutMilliseconds)
    : bus_(std::move(bus)), identity_(std::move(identity)), timeoutMilliseconds_(timeoutMilliseconds)
{
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

QString DBusNotificationDisplay::escapedForMarkup(const QString& body)
{
    QString escaped = body;
    // Ampersands go first: replacing them later would turn the "&" of each "&lt;" into "&amp;".
    // Example: "a<b & c" becomes "a&lt;b &amp; c".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

void DBusNotificationDisplay::checkServer(ErrorCompletion completion)
{
    // Any reply means a server answers; its contents are ignored.
    send(methodCall(QStringLiteral("GetServerInformation")),
         [completion](const QDBusMessage&) { completion(std::nullopt); }, completion);
}

void DBusNotificationDisplay::show(const NotificationRequest& request, ErrorCompletion completion)
{
    // Whether the body is read as markup decides its escaping; the server may have changed since.
    send(
        methodCall(QStringLiteral("GetCapabilities")),
        [this, request, completion](const QDBusMessage& reply) {
            // A reply whose first argument is not a string list gives an empty list, so the body
            // is sent unescaped.
            const auto capabilities = reply.arguments().value(0).toStringList();
            notify(request, capabilities.contains(QStringLiteral("body-markup")), completion);
        },
        completion);
}

void DBusNotificationDisplay::notify(const NotificationRequest& request, bool bodyMarkup, ErrorCompletion completion)
{
    const QString body = QString::fromStdString(request.body);
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("desktop-entry"), identity_.desktopEntry},
    };
    auto call = methodCall(QStringLiteral("Notify"));
    // Notify's arguments in order: application name, replaces-id 0 for a new notification, icon,
    // summary, body, the default action with an empty label, hints, and expire timeout -1 so the
    // server chooses.
    call << identity_.appName << uint(0) << identity_.iconName << QString::fromStdString(request.title)
         << (bodyMarkup ? escapedForMarkup(body) : body) << QStringList{defaultAction, QString()} << hints
         << int(-1);
    send(
        call,
        [this, identifier = request.identifier, completion](const QDBusMessage& reply) {
            // The first reply argument is the id the server assigned; ActionInvoked later names
            // that id.
            shown_[reply.arguments().value(0).toUInt()] = identifier;
            completion(std::nullopt);
        },
        completion);
}

void DBusNotificationDisplay::send(const QDBusMessage& call, std::function<void(const QDBusMessage& reply)> onReply,
                                   ErrorCompletion onError)
{
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, timeoutMilliseconds_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [onReply = std::move(onReply), onError = std::move(onError)](QDBusPendingCallWatcher* finished) {
                // deleteLater, not delete, because the watcher is still emitting finished while
                // this lambda runs.
                finished->deleteLater();
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage)
                    onReply(reply);
                else
                    onError((reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString());
            });
}

void DBusNotificationDisplay::setResponseHandler(std::function<void(const NotificationResponse&)> handler)
{
    respond_ = std::move(handler);
}

void DBusNotificationDisplay::actionInvoked(uint id, const QString& actionKey)
{
    const auto found = shown_.find(id);
    if (found == shown_.end() || actionKey != defaultAction || !respond_)
        return;
    respond_({found->second, std::string(NotificationResponse::defaultActionIdentifier)});
}

void DBusNotificationDisplay::notificationClosed(uint id, uint)
{
    // Once the server reports a notification closed, its id is forgotten. The map then holds only
    // notifications still shown, and later signals naming that id are ignored.
    shown_.erase(id);
}

}  // namespace zelmor
