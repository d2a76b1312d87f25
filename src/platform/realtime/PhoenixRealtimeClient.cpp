/*
 * Runs the Phoenix channel protocol for a realtime client. A shared Core owns the socket, the
 * heartbeat timer and the channel states by topic, and every socket and timer callback reaches it
 * through a weak pointer, so a destroyed client stops them. PhoenixChannel handles share the Core
 * and their topic's ChannelState. subscribe parks a completion in that state, and received, the
 * join timer, cancellation or the socket's end settles it through finishJoin. Status and broadcast
 * streams are kept as weak states, so a consumer that drops its stream unregisters it.
 */
#include "platform/realtime/PhoenixRealtimeClient.h"

#include "platform/http/HttpTransport.h"
#include "platform/http/URLText.h"
#include "platform/json/JsonNesting.h"
#include "platform/logging/AppLogSubsystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zelmor {

namespace {

using Json = nlohmann::json;

// Sent as the join's "version" and as the socket URL's "vsn".
constexpr const char* protocolVersion = "2.0.0";

// Streams are held weakly: the consumer's RealtimeStream keeps the state alive, and an expired
// entry marks a dropped stream.
template <class T>
using StreamStates = std::vector<std::weak_ptr<typename RealtimeStream<T>::State>>;

// Hands `value` to every stream still held by a consumer, forgetting the dropped ones.
template <class T>
void yieldToAll(StreamStates<T>& streams, const T& value)
{
    // Pruning first keeps the list from growing with every stream ever made.
    std::erase_if(streams, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : streams)
        if (auto state = weak.lock())
            state->yield(value);
}

template <class T>
void endAll(StreamStates<T>& streams)
{
    // Iterates over the list taken out of streams, so a stream added during an end call is neither
    // visited nor able to invalidate the loop.
    for (const auto& weak : std::exchange(streams, {}))
        if (auto state = weak.lock())
            state->end();
}

// Registers a new stream; with `first`, the consumer gets the current value before any change.
template <class T>
RealtimeStream<T> newStream(StreamStates<T>& streams, std::optional<T> first = std::nullopt)
{
    RealtimeStream<T> stream;
    if (first)
        stream.state()->yield(*first);
    streams.push_back(stream.state());
    return stream;
}

// Percent-encodes every byte except the RFC 3986 unreserved letters, digits and -._~, in
// upper-case hex; for example "a b" gives "a%20b" and "+" gives "%2B".
std::string percentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            // High nibble first, so byte 0xC3 gives "%C3".
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

// One received frame, when it has the protocol's shape.
struct Frame {
    std::optional<std::string> joinRef;
    std::optional<std::string> ref;
    std::string topic;
    std::string event;
    Json payload;
};

// Three outcomes: JSON null gives an engaged empty optional, a string gives it engaged with the
// text, and any other type gives nullopt, which makes the frame malformed.
std::optional<std::optional<std::string>> optionalText(const Json& value)
{
    if (value.is_null())
        return std::optional<std::string>();
    if (value.is_string())
        return std::optional<std::string>(value.get<std::string>());
    return std::nullopt;
}

std::optional<Frame> parseFrame(const std::string& text)
{
    // With exceptions off, bad text yields a discarded value, which fails the array check below.
    Json value = Json::parse(text, nullptr, false);
    if (!value.is_array() || value.size() != 5 || !value[2].is_string() || !value[3].is_string() ||
        !value[4].is_object())
        return std::nullopt;
    const auto joinRef = optionalText(value[0]);
    const auto ref = optionalText(value[1]);
    if (!joinRef || !ref)
        return std::nullopt;
    return Frame{*joinRef, *ref, value[2].get<std::string>(), value[3].get<std::string>(), std::move(value[4])};
}

// Per-topic state shared by the client's Core and every PhoenixChannel handle for that topic, so
// two channel() calls with one name see one subscription.
struct ChannelState {
    std::string topic;
    bool isPrivate = false;
    RealtimeChannelStatus status = RealtimeChannelStatus::unsubscribed;
    StreamStates<RealtimeChannelStatus> statusStreams;
    std::vector<std::pair<std::string, std::weak_ptr<RealtimeStream<RealtimeBroadcast>::State>>> broadcastStreams;
    std::optional<std::string> joinRef;            // of the join sent last
    std::optional<Completion<bool>> pendingJoin;   // a subscribe waiting for its answer
    // Set while the socket is still opening; opened() clears it and sends the join then.
    bool joinAwaitsSocket = false;
    // Fires finishJoin with a timeout failure; it is cancelled when the join settles another way.
    TimerHandle joinTimer;

    void setStatus(RealtimeChannelStatus newStatus)
    {
        // An unchanged status is not repeated to the streams.
        if (status == newStatus)
            return;
        status = newStatus;
        yieldToAll(statusStreams, status);
    }

    void endStreams()
    {
        endAll<RealtimeChannelStatus>(statusStreams);
        for (const auto& [event, weak] : std::exchange(broadcastStreams, {}))
            if (auto state = weak.lock())
                state->end();
    }

    void finishJoin(std::exception_ptr failure)
    {
        // Taking the completion out first makes finishJoin act once per join: a later reply,
        // timeout, cancellation or socket end finds nothing and returns.
        auto join = std::exchange(pendingJoin, std::nullopt);
        if (!join)
            return;
        joinTimer.cancel();
        joinAwaitsSocket = false;
        // The status changes before the completion is settled, so a resumed subscriber already
        // sees subscribed or unsubscribed.
        setStatus(failure ? RealtimeChannelStatus::unsubscribed : RealtimeChannelStatus::subscribed);
        if (failure)
            join->reject(failure);
        else
            join->resolve(true);
    }
};

}  // namespace

// Shared ownership lets callbacks hold weak pointers; PhoenixChannel handles also own it, so it
// can outlive the client.
struct PhoenixRealtimeClient::Core : std::enable_shared_from_this<Core> {
    Core(Executor& executor, WebSocketConnectionFactory makeConnection, std::string url, RealtimeClientOptions options,
         LogSink& log)
        : executor(executor), makeConnection(std::move(makeConnection)), url(std::move(url)),
          options(std::move(options)), log(log)
    {
    }

    Executor& executor;
    WebSocketConnectionFactory makeConnection;
    std::string url;
    RealtimeClientOptions options;
    LogSink& log;
    RealtimeClientStatus status = RealtimeClientStatus::disconnected;
    StreamStates<RealtimeClientStatus> statusStreams;
    std::unique_ptr<WebSocketConnection> connection;
    // Refs are the decimal text of one counter shared by joins and heartbeats (1, 2, 3…), so no
    // two pushes share a ref.
    std::uint64_t lastRef = 0;
    // The ref of the heartbeat sent and not yet answered; if it is still set when the next
    // heartbeat falls due, the socket is closed.
    std::optional<std::string> unansweredHeartbeat;
    TimerHandle heartbeatTimer;
    // Entries are never removed, so a topic's state lasts as long as the Core.
    std::map<std::string, std::shared_ptr<ChannelState>> channels;  // by topic

    std::string nextRef() { return std::to_string(++lastRef); }

    void setStatus(RealtimeClientStatus newStatus)
    {
        if (status == newStatus)
            return;
        status = newStatus;
        yieldToAll(statusStreams, status);
    }

    void send(const Json& joinRef, const std::string& ref, const std::string& topic, const std::string& event,
              Json payload)
    {
        // Needs a live connection; joins and heartbeats are sent only while one exists.
        connection->sendText(Json::array({joinRef, ref, topic, event, std::move(payload)}).dump());
    }

    void connect()
    {
        // A second subscribe while the socket is opening reuses it; its channel waits on
        // joinAwaitsSocket.
        if (connection)
            return;
        setStatus(RealtimeClientStatus::connecting);
        connection = makeConnection();
        // Listener callbacks hold the Core weakly, so a connection that outlives its client calls
        // nothing.
        std::weak_ptr<Core> weak = weak_from_this();
        WebSocketConnection::Listener listener{
            [weak] {
                if (auto core = weak.lock())
                    core->opened();
            },
            [weak](std::string text) {
                if (auto core = weak.lock())
                    core->received(text);
            },
            [weak](std::string reason) {
                if (auto core = weak.lock())
                    core->ended("the connection ended: " + reason);
            }};
        connection->open(PhoenixRealtimeClient::socketURL(url, options.apiKey), {{"apikey", options.apiKey}},
                         std::move(listener));
    }

    void opened()
    {
        setStatus(RealtimeClientStatus::connected);
        armHeartbeat();
        // Sends the join of every channel that subscribed before the socket opened; the exchange
        // clears the flag so each join goes once.
        for (const auto& [topic, channel] : channels)
            if (std::exchange(channel->joinAwaitsSocket, false))
                sendJoin(*channel);
    }

    void sendJoin(ChannelState& channel)
    {
        const std::string ref = nextRef();
        channel.joinRef = ref;
        Json config = {{"broadcast", {{"ack", false}, {"self", false}}},
                       {"presence", {{"key", ""}}},
                       {"postgres_changes", Json::array()},
                       {"private", channel.isPrivate}};
        // The join's ref is also its join_ref, so replies and later frames of this join carry it
        // and received() can tell them from an earlier join's frames.
        send(ref, ref, channel.topic, "phx_join",
             {{"config", std::move(config)}, {"access_token", options.apiKey}, {"version", protocolVersion}});
    }

    void armHeartbeat()
    {
        std::weak_ptr<Core> weak = weak_from_this();
        // A one-shot timer: heartbeatDue rearms it after each send, and ended cancels it.
        heartbeatTimer = executor.postAfter(options.heartbeatIntervalSeconds, [weak] {
            if (auto core = weak.lock())
                core->heartbeatDue();
        });
    }

    void heartbeatDue()
    {
        // No reply came within a whole interval: with 25 s, the heartbeat sent at 25 s is still
        // unanswered at 50 s, so the socket is closed.
        if (unansweredHeartbeat) {
            close("the server missed a heartbeat");
            return;
        }
        unansweredHeartbeat = nextRef();
        send(nullptr, *unansweredHeartbeat, "phoenix", "heartbeat", Json::object());
        armHeartbeat();
    }

    void received(const std::string& text)
    {
        // The channel carries small notices: deeper frames are refused before they are parsed.
        if (!isShallowEnoughJson(text)) {
            log.write({std::string(appLogSubsystem), "app", LogLevel::error,
                       "A realtime frame of " + std::to_string(text.size()) + " bytes nested deeper than " +
                           std::to_string(maximumJsonNesting) + " levels was dropped"});
            return;
        }
        // Malformed frames are dropped without a log.
        const auto frame = parseFrame(text);
        if (!frame)
            return;
        if (frame->topic == "phoenix") {
            // Only a reply carrying the outstanding heartbeat's ref clears it; every other frame
            // on "phoenix" is ignored.
            if (frame->event == "phx_reply" && frame->ref && frame->ref == unansweredHeartbeat)
                unansweredHeartbeat.reset();
            return;
        }
        const auto found = channels.find(frame->topic);
        // Frames for topics never asked for through channel() are ignored.
        if (found == channels.end())
            return;
        ChannelState& channel = *found->second;
        // A frame of an earlier join of this topic is stale.
        if (frame->joinRef && frame->joinRef != channel.joinRef)
            return;
        // A frame with no join_ref passes the stale check, so a broadcast without one still
        // reaches the streams.
        if (frame->event == "phx_reply")
            replied(channel, *frame);
        else if (frame->event == "phx_close" || frame->event == "phx_error")
            closedByServer(channel, frame->event);
        else if (frame->event == "broadcast")
            broadcast(channel, frame->payload);
    }

    void replied(ChannelState& channel, const Frame& frame)
    {
        // Only the reply to the pending join's own ref settles it; replies to other pushes, or
        // ones arriving after the join settled, are ignored.
        if (!channel.pendingJoin || !frame.ref || frame.ref != channel.joinRef)
            return;
        const auto status = frame.payload.find("status");
        // Anything but status "ok", a missing status included, refuses the join, with the whole
        // payload in the message.
        if (status != frame.payload.end() && *status == "ok")
            channel.finishJoin(nullptr);
        else
            channel.finishJoin(std::make_exception_ptr(RealtimeError("the server refused the join: " + frame.payload.dump())));
    }

    void closedByServer(ChannelState& channel, const std::string& event)
    {
        // Clearing joinRef makes later frames that carry the old join_ref stale.
        channel.joinRef.reset();
        if (channel.pendingJoin)
            channel.finishJoin(std::make_exception_ptr(RealtimeError("the server answered the join with " + event)));
        else
            channel.setStatus(RealtimeChannelStatus::unsubscribed);
    }

    void broadcast(ChannelState& channel, const Json& payload)
    {
        const auto event = payload.find("event");
        // A broadcast without a string "event" is dropped.
        if (event == payload.end() || !event->is_string())
            return;
        const auto inner = payload.find("payload");
        // The payload is passed on as JSON text, "null" when absent:
        // {"event":"x","payload":{"a":1}} yields event x and payload {"a":1}.
        const RealtimeBroadcast message{event->get<std::string>(), inner == payload.end() ? "null" : inner->dump()};
        std::erase_if(channel.broadcastStreams, [](const auto& entry) { return entry.second.expired(); });
        // Every stream registered under exactly this event name gets the message.
        for (const auto& [name, weak] : channel.broadcastStreams)
            if (auto state = weak.lock(); state && name == message.event)
                state->yield(message);
    }

    // Closes the socket from this side, then ends the connection as a drop would.
    void close(const std::string& reason)
    {
        // Without a connection nothing is closed, and ended() then returns at once.
        if (connection)
            connection->close();
        ended(reason);
    }

    // The socket is gone: joins in flight fail, the status becomes disconnected. Channels keep
    // their status; the client's status tells that the connection is over.
    void ended(const std::string& reason)
    {
        // Runs once per connection: a later close, or a drop reported after close(), finds no
        // connection and returns.
        if (!connection)
            return;
        // Released on a later turn: this may run inside the connection's own callback.
        executor.post([gone = std::shared_ptr<WebSocketConnection>(std::move(connection))] {});
        // Stopping the heartbeat and forgetting its ref lets a later connect start with a fresh
        // timer.
        heartbeatTimer.cancel();
        unansweredHeartbeat.reset();
        // Each pending join fails with the reason; finishJoin skips channels with none, so
        // subscribed channels keep their status.
        for (const auto& [topic, channel] : channels)
            channel->finishJoin(std::make_exception_ptr(RealtimeError(reason)));
        // Set last, after every pending join has been failed.
        setStatus(RealtimeClientStatus::disconnected);
    }
};

namespace {

// A handle on one topic that shares the Core and the topic's ChannelState, so the client's state
// stays reachable while any handle lives.
class PhoenixChannel final : public RealtimeChannel {
public:
    PhoenixChannel(std::shared_ptr<PhoenixRealtimeClient::Core> core, std::shared_ptr<ChannelState> state)
        : core_(std::move(core)), state_(std::move(state))
    {
    }

    RealtimeStream<RealtimeBroadcast> broadcastStream(std::string event) override
    {
        RealtimeStream<RealtimeBroadcast> stream;
        // Held weakly; broadcast() prunes the entry once the consumer drops the stream.
        state_->broadcastStreams.emplace_back(std::move(event), stream.state());
        return stream;
    }

    RealtimeStream<RealtimeChannelStatus> statusStream() override
    {
        return newStream(state_->statusStreams, std::optional(state_->status));
    }

    Task<void> subscribe() override
    {
        // Locals keep the Core and the state alive through the coroutine, even if this handle is
        // destroyed while it waits.
        auto core = core_;
        auto channel = state_;
        // An already subscribed channel returns at once; a join already in flight is refused
        // rather than shared.
        if (channel->status == RealtimeChannelStatus::subscribed)
            co_return;
        if (channel->pendingJoin)
            throw RealtimeError("the channel is already joining");
        // Registers the completion first, so the timer, the cancel hook and a reply to the join
        // sent below all find pendingJoin set.
        auto join = [&core, &channel](Completion<bool> completion) {
            channel->pendingJoin = completion;
            channel->setStatus(RealtimeChannelStatus::subscribing);
            std::weak_ptr<ChannelState> weak = channel;
            // The timer holds the state weakly; finishJoin cancels it when the join settles
            // sooner.
            channel->joinTimer = core->executor.postAfter(core->options.timeoutSeconds, [weak] {
                if (auto owner = weak.lock())
                    owner->finishJoin(std::make_exception_ptr(RealtimeError("the join was not answered in time")));
            });
            completion.onCancel([weak] {
                if (auto owner = weak.lock())
                    owner->finishJoin(std::make_exception_ptr(CancellationError()));
            });
            // When connected, the join goes now; otherwise it waits for opened(), and connect()
            // does nothing when a socket is already opening.
            if (core->status == RealtimeClientStatus::connected) {
                core->sendJoin(*channel);
            } else {
                channel->joinAwaitsSocket = true;
                core->connect();
            }
        };
        co_await suspendUntil<bool>(join);
    }

private:
    std::shared_ptr<PhoenixRealtimeClient::Core> core_;
    std::shared_ptr<ChannelState> state_;
};

}  // namespace

PhoenixRealtimeClient::PhoenixRealtimeClient(Executor& executor, WebSocketConnectionFactory makeConnection,
                                             std::string url, RealtimeClientOptions options, LogSink& log)
    : core_(std::make_shared<Core>(executor, std::move(makeConnection), std::move(url), std::move(options), log))
{
}

// Streams end after disconnect, so consumers first see disconnected and the pending joins fail;
// channel handles may keep the Core alive, but it then holds no socket.
PhoenixRealtimeClient::~PhoenixRealtimeClient()
{
    disconnect();
    endAll<RealtimeClientStatus>(core_->statusStreams);
    for (const auto& [topic, channel] : core_->channels)
        channel->endStreams();
}

std::string PhoenixRealtimeClient::socketURL(std::string_view url, std::string_view apiKey)
{
    std::string socket = appendingPathComponents(url, "websocket");
    // Schemes are read in any case ("HTTPS://h" is an https URL), and written in lower case.
    const std::string_view scheme = std::string_view(socket).substr(0, socket.find(':'));
    // Only the text before the first colon is compared; other schemes, such as ws or wss, stay as
    // written.
    if (sameTextIgnoringCase(scheme, "https"))
        socket.replace(0, scheme.size(), "wss");
    else if (sameTextIgnoringCase(scheme, "http"))
        socket.replace(0, scheme.size(), "ws");
    return socket + "?apikey=" + percentEncoded(apiKey) + "&vsn=" + protocolVersion;
}

std::shared_ptr<RealtimeChannel> PhoenixRealtimeClient::channel(std::string name, bool isPrivate)
{
    const std::string topic = "realtime:" + name;
    // operator[] creates the topic's entry on first use, and the first call's isPrivate sticks:
    // later calls with another flag reuse the state unchanged.
    auto& state = core_->channels[topic];
    if (!state) {
        state = std::make_shared<ChannelState>();
        state->topic = topic;
        state->isPrivate = isPrivate;
    }
    // Each call returns a new handle over the shared state.
    return std::make_shared<PhoenixChannel>(core_, state);
}

RealtimeStream<RealtimeClientStatus> PhoenixRealtimeClient::statusStream()
{
    return newStream(core_->statusStreams, std::optional(core_->status));
}

void PhoenixRealtimeClient::disconnect()
{
    // Also fails any pending join with "disconnected"; without a socket nothing happens.
    core_->close("disconnected");
}

}  // namespace zelmor
