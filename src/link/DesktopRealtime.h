#pragma once

#include "async/Executor.h"
#include "link/DesktopLinkClientProviding.h"
#include "link/DesktopLinkEndpoints.h"
#include "link/DesktopRealtimeProviding.h"
#include "platform/realtime/RealtimeClient.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelmor {

// Follows this computer's realtime channel ("desktop:" followed by its device identifier) and calls
// back for every join and every "status_changed" broadcast, reconnecting with a randomised
// exponential back-off: about 1, 2, 4, 8, 16, 30, 30 ... seconds after connections that end quickly
// (each plus up to one second), and about one second after one that lasted a minute or more.
// The device identifier is registered once and kept for the life of the object. Main thread only;
// one run at a time.
class DesktopRealtime final : public DesktopRealtimeProviding {
public:
    // One connection, from its start until it ends normally or fails.
    using Session = std::function<Task<void>(std::string deviceId, RealtimeEventHandler onEvent)>;
    // Waits on the monotonic clock; returns at once, without failing, when the task is cancelled.
    using Sleep = std::function<Task<void>(double seconds)>;
    // Seconds since the Unix epoch.
    using Now = std::function<double()>;

    // Throws std::invalid_argument when the client or a function is missing.
    DesktopRealtime(std::shared_ptr<DesktopLinkClientProviding> client, Session session, Sleep sleep, Now now);

    // The production connection: a fresh client of `makeClient` for the realtime URL (the realtime
    // base URL with "realtime/v1") and the publishable key, the channel joined, and three followers:
    // broadcasts call `onEvent`; the channel's subscription calls it and its later unsubscription
    // ends the connection normally; the client's disconnection after it was up fails it. The first
    // follower to end ends the others; the client is disconnected in every case. A realtime base
    // URL that does not parse fails the connection as an unreachable server would.
    static Session defaultSession(Executor& executor, RealtimeClientFactory makeClient,
                                  EnvironmentLookup environment = processEnvironment);
    static Sleep defaultSleep();

    Task<void> run(RealtimeEventHandler onEvent) override;

    std::optional<std::string> deviceId() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zelmor
