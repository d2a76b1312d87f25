#pragma once

#include "platform/realtime/WebSocketConnection.h"

#include <QObject>
#include <QWebSocket>

#include <memory>

namespace zelmor {

// A WebSocket over QtWebSockets on the Qt event loop of the thread that owns it. A frame or message
// larger than `maximumIncomingMessageBytes` closes the connection (close code 1009), which is
// reported as an end.
class QtWebSocketConnection final : public WebSocketConnection {
public:
    // The realtime channel carries small notices; Qt's own bound is about 2 GB.
    static constexpr quint64 maximumIncomingMessageBytes = 1024 * 1024;

    QtWebSocketConnection();
    ~QtWebSocketConnection() override;

    void open(std::string url, std::vector<HttpHeader> headers, Listener listener) override;
    void sendText(std::string text) override;
    void close() override;

private:
    void ended(const QString& reason);

    QWebSocket socket_;
    Listener listener_;
    bool closed_ = false;
};

}  // namespace zelmor
