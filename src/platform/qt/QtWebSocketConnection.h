#pragma once

#include "platform/WebSocketConnection.h"

#include <QObject>
#include <QWebSocket>

#include <memory>

namespace zelmor {

// A WebSocket over QtWebSockets on the Qt event loop of the thread that owns it.
class QtWebSocketConnection final : public WebSocketConnection {
public:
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
