#pragma once

#include "async/Task.h"

#include <functional>

namespace zelmor {

// Called on the main thread for every join of the channel and every status broadcast; awaited.
using RealtimeEventHandler = std::function<Task<void>()>;

// What the account model runs to follow this computer's realtime channel.
class DesktopRealtimeProviding {
public:
    virtual ~DesktopRealtimeProviding() = default;
    // Keeps a connection open until the awaiting task is cancelled, then returns. Never throws.
    virtual Task<void> run(RealtimeEventHandler onEvent) = 0;
};

}  // namespace zelmor
