#pragma once

#include "async/Task.h"
#include "platform/realtime/RealtimeStream.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zelmor {

enum class RealtimeClientStatus { disconnected, connecting, connected };
enum class RealtimeChannelStatus { unsubscribed, subscribing, subscribed, unsubscribing };

// One broadcast message on a channel: its event name and its payload as JSON text.
struct RealtimeBroadcast {
    std::string event;
    std::string payload;

    friend bool operator==(const RealtimeBroadcast&, const RealtimeBroadcast&) = default;
};

// A realtime connection failed: it could not be opened, was lost, or a join was refused or not
// answered in time.
struct RealtimeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct RealtimeClientOptions {
    std::string apiKey;                     // sent as the "apikey" header and query item, and as the join's access token
    double heartbeatIntervalSeconds = 25;   // one unanswered heartbeat when the next is due ends the connection
    double timeoutSeconds = 10;             // how long a join may go unanswered
};

// A channel of a realtime client. Main thread only.
class RealtimeChannel {
public:
    virtual ~RealtimeChannel() = default;

    // One value per broadcast of `event` on this channel, from now on.
    virtual RealtimeStream<RealtimeBroadcast> broadcastStream(std::string event) = 0;
    // The channel's status now, then every change.
    virtual RealtimeStream<RealtimeChannelStatus> statusStream() = 0;
    // Connects the client when needed and joins the channel; returns once the server accepted the
    // join. Throws RealtimeError when the join is refused, unanswered or the connection ends first.
    virtual Task<void> subscribe() = 0;
};

// A client of a realtime backend speaking the Phoenix channel protocol: it connects only when a
// channel is subscribed and never reconnects by itself. Main thread only.
class RealtimeClient {
public:
    virtual ~RealtimeClient() = default;

    // The channel `name` (the topic is "realtime:" followed by it).
    virtual std::shared_ptr<RealtimeChannel> channel(std::string name, bool isPrivate) = 0;
    // The connection's status now, then every change.
    virtual RealtimeStream<RealtimeClientStatus> statusStream() = 0;
    // Closes the connection; the status becomes disconnected.
    virtual void disconnect() = 0;
};

// Makes a client for the realtime URL (https://host/realtime/v1) with these options.
using RealtimeClientFactory =
    std::function<std::shared_ptr<RealtimeClient>(std::string url, RealtimeClientOptions options)>;

}  // namespace zelmor
