#pragma once

#include "platform/http/HttpTransport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelmor {

// One WebSocket connection, opened once and never reopened. Its events arrive on the main thread,
// each on a turn of its own; after close() or destruction none arrives any more.
class WebSocketConnection {
public:
    struct Listener {
        std::function<void()> onOpen;
        std::function<void(std::string text)> onText;
        // The connection failed to open, or ended from the other side or the network. Once.
        std::function<void(std::string reason)> onClose;
    };

    virtual ~WebSocketConnection() = default;

    // Starts the opening handshake of `url` (ws:// or wss://) with these header fields.
    virtual void open(std::string url, std::vector<HttpHeader> headers, Listener listener) = 0;
    // Sends one text frame; does nothing unless open.
    virtual void sendText(std::string text) = 0;
    // Closes the connection (normal closure); the listener hears nothing more.
    virtual void close() = 0;
};

// Makes a new, unopened connection.
using WebSocketConnectionFactory = std::function<std::unique_ptr<WebSocketConnection>()>;

}  // namespace zelmor
