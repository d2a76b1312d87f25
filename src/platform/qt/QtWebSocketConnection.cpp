/*
 * Bridges a QWebSocket to a Listener. The constructor caps incoming sizes and routes the socket's
 * signals to the listener. `closed_` gates every callback, so nothing reaches the listener after
 * `close()`, after destruction begins, or after the first end. `ended` turns either a disconnect
 * or an error into exactly one `onClose`.
 */
#include "platform/qt/QtWebSocketConnection.h"

#include <QNetworkRequest>
#include <QUrl>

namespace zelmor {

QtWebSocketConnection::QtWebSocketConnection()
{
    // Both caps are set because a message can span several frames: a single large frame and many
    // small frames adding up past the bound are each refused.
    socket_.setMaxAllowedIncomingFrameSize(maximumIncomingMessageBytes);
    socket_.setMaxAllowedIncomingMessageSize(maximumIncomingMessageBytes);
    QObject::connect(&socket_, &QWebSocket::connected, &socket_, [this] {
        if (!closed_ && listener_.onOpen)
            listener_.onOpen();
    });
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
        if (!closed_ && listener_.onText)
            listener_.onText(text.toStdString());
    });
    QObject::connect(&socket_, &QWebSocket::disconnected, &socket_, [this] { ended(socket_.closeReason()); });
    // A handshake that fails may end with an error alone.
    QObject::connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &socket_,
                     [this] { ended(socket_.errorString()); });
}

QtWebSocketConnection::~QtWebSocketConnection()
{
    closed_ = true;
    socket_.disconnect();  // no signal reaches a half-destroyed connection
    // abort drops the connection at once, with no closing handshake to wait for.
    socket_.abort();
}

void QtWebSocketConnection::open(std::string url, std::vector<HttpHeader> headers, Listener listener)
{
    // The listener is stored before the socket opens, so the `connected` signal always finds it.
    listener_ = std::move(listener);
    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    for (const auto& header : headers)
        request.setRawHeader(QByteArray::fromStdString(header.name), QByteArray::fromStdString(header.value));
    socket_.open(request);
}

void QtWebSocketConnection::sendText(std::string text)
{
    if (!closed_ && socket_.state() == QAbstractSocket::ConnectedState)
        socket_.sendTextMessage(QString::fromStdString(text));
}

void QtWebSocketConnection::close()
{
    // Setting the flag first makes the `disconnected` signal that `close()` triggers hit the early
    // return in `ended`, so a caller-initiated close is never reported back.
    closed_ = true;
    socket_.close();
}

void QtWebSocketConnection::ended(const QString& reason)
{
    // The exchange makes this one-shot: an error followed by a disconnect, in either order,
    // reports only the first.
    if (std::exchange(closed_, true))
        return;
    if (listener_.onClose)
        listener_.onClose(reason.isEmpty() ? std::string("closed") : reason.toStdString());
}

}  // namespace zelmor
