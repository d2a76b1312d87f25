#pragma once

#include "async/Executor.h"
#include "platform/logging/LogSink.h"
#include "platform/realtime/RealtimeClient.h"
#include "platform/realtime/WebSocketConnection.h"

#include <memory>
#include <string>
#include <string_view>

namespace zelmor {

// A realtime client over one WebSocket, speaking the Phoenix channel protocol (vsn 2.0.0): frames
// are JSON arrays [join_ref, ref, topic, event, payload]. Subscribing a channel opens the socket when
// needed and sends "phx_join" on "realtime:<name>" (its payload: "config", the key as "access_token"
// and the protocol version as "version"); a "phx_reply" with status "ok" subscribes it, any other
// reply, the socket's end or the timeout fails the join. While connected a "heartbeat" goes to
// "phoenix" every heartbeat interval; when the previous one is still unanswered as the next falls
// due, the socket is closed. "phx_close" and "phx_error" unsubscribe the channel; "broadcast"
// frames feed the broadcast streams of their payload's "event"; everything else, malformed frames
// included, is ignored. A frame nesting more than 512 containers is dropped and logged; the
// connection goes on. It never reconnects. Timers run on the executor. Main thread only.
class PhoenixRealtimeClient final : public RealtimeClient {
public:
    // `url`: the realtime URL (https://host/realtime/v1).
    PhoenixRealtimeClient(Executor& executor, WebSocketConnectionFactory makeConnection, std::string url,
                          RealtimeClientOptions options, LogSink& log);
    // Closes the socket and ends every stream.
    ~PhoenixRealtimeClient() override;
    PhoenixRealtimeClient(const PhoenixRealtimeClient&) = delete;
    PhoenixRealtimeClient& operator=(const PhoenixRealtimeClient&) = delete;

    // `url` with https made wss (http ws), "/websocket" appended to its path and the query items
    // "apikey" (percent-encoded) and "vsn" = "2.0.0".
    static std::string socketURL(std::string_view url, std::string_view apiKey);

    std::shared_ptr<RealtimeChannel> channel(std::string name, bool isPrivate) override;
    RealtimeStream<RealtimeClientStatus> statusStream() override;
    void disconnect() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace zelmor
