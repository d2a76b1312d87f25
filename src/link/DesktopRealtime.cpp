/*
 * Keeps this computer's realtime channel followed. run registers the device until that succeeds
 * and keeps the identifier, then loops over connections made by the injected Session, sleeping
 * between them with a jittered back-off. The default session opens one client and channel per
 * connection and spawns three follower tasks over the broadcast, channel-status and client-status
 * streams. A shared Followers record keeps the first follower's outcome and wakes the connection,
 * which then cancels and awaits all three and disconnects the client before rethrowing any
 * failure.
 */
#include "link/DesktopRealtime.h"

#include "async/Completion.h"
#include "async/Sleep.h"
#include "async/TaskHandle.h"
#include "platform/http/URLText.h"

#include <algorithm>
#include <array>
#include <exception>
#include <random>
#include <stdexcept>

namespace zelmor {

struct DesktopRealtime::State {
    std::shared_ptr<DesktopLinkClientProviding> client;
    Session session;
    Sleep sleep;
    Now now;
    std::optional<std::string> deviceId;
    // Seeded once per object. jitter shifts out 11 of the 64 bits and divides by 2^53 - 1, so both
    // 0 and 1 can come out.
    std::mt19937_64 random{std::random_device{}()};

    // Uniform on [0, 1], ends included, with 53 bits of resolution.
    double jitter() { return static_cast<double>(random() >> 11) / static_cast<double>((std::uint64_t(1) << 53) - 1); }
};

namespace {

// A connection that lasted at least this long resets the back-off: the next wait is about 1
// second, and the one after starts from 2.
constexpr double longConnectionSeconds = 60;
constexpr double longestBackOffSeconds = 30;

// The three followers of one connection: the first to end decides how the connection ends.
struct Followers {
    std::optional<std::exception_ptr> firstOutcome;  // null: ended normally
    std::optional<Completion<bool>> waiting;

    // Only the first ending counts; later ones are dropped. Resolving the waiter wakes firstToEnd
    // if it is already suspended; if it has not suspended yet, it sees firstOutcome and returns at
    // once.
    void ended(std::exception_ptr error)
    {
        if (firstOutcome)
            return;
        firstOutcome = error;
        if (auto waiter = std::exchange(waiting, std::nullopt))
            waiter->resolve(true);
    }
};

// Catches the body's exception and records it as the outcome, so it does not escape the spawned
// task.
Task<void> follow(std::shared_ptr<Followers> followers, Task<void> body)
{
    std::exception_ptr error;
    try {
        co_await std::move(body);
    } catch (...) {
        error = std::current_exception();
    }
    followers->ended(error);
}

Task<void> firstToEnd(std::shared_ptr<Followers> followers)
{
    if (followers->firstOutcome)
        co_return;
    auto wait = [&followers](Completion<bool> completion) {
        followers->waiting = completion;
        // Cancelling the connection while it waits here rejects with CancellationError, which
        // oneConnection catches as its failure.
        completion.onCancel([completion]() mutable { completion.reject(std::make_exception_ptr(CancellationError())); });
    };
    co_await suspendUntil<bool>(wait);
}

void stopIfCancelled()
{
    if (isCancelled())
        throw CancellationError();
}

Task<void> followBroadcasts(RealtimeStream<RealtimeBroadcast> broadcasts, RealtimeEventHandler onEvent)
{
    while (co_await broadcasts.next()) {
        stopIfCancelled();
        co_await onEvent();
    }
}

Task<void> followChannel(RealtimeStream<RealtimeChannelStatus> statuses, RealtimeEventHandler onEvent)
{
    bool wasSubscribed = false;
    while (const auto status = co_await statuses.next()) {
        stopIfCancelled();
        if (*status == RealtimeChannelStatus::subscribed) {
            co_await onEvent();
            wasSubscribed = true;
        } else if (*status == RealtimeChannelStatus::unsubscribed && wasSubscribed) {
            co_return;
        }
    }
}

Task<void> followClient(RealtimeStream<RealtimeClientStatus> statuses)
{
    bool wasUp = false;
    while (const auto status = co_await statuses.next()) {
        stopIfCancelled();
        // Any status other than disconnected marks the client as up. A disconnection seen before
        // that, such as during the first connect, is ignored.
        if (*status != RealtimeClientStatus::disconnected)
            wasUp = true;
        else if (wasUp)
            throw RealtimeError("the network connection was lost");
    }
}

Task<void> oneConnection(Executor& executor, RealtimeClientFactory makeClient, EnvironmentLookup environment,
                         std::string deviceId, RealtimeEventHandler onEvent)
{
    const std::string base = desktopLinkRealtimeBaseURL(environment);
    if (!parsesAsURL(base))
        throw RealtimeError("the realtime URL cannot be used: \"" + base + "\"");
    auto client = makeClient(appendingPathComponents(base, "realtime/v1"),
                             {.apiKey = desktopLinkRealtimePublishableKey(environment)});
    auto channel = client->channel("desktop:" + deviceId, false);
    auto broadcasts = channel->broadcastStream("status_changed");
    auto channelStatuses = channel->statusStream();
    auto clientStatuses = client->statusStream();

    auto followers = std::make_shared<Followers>();
    const std::array<TaskHandle<void>, 3> tasks{
        spawn(executor, follow(followers, followBroadcasts(std::move(broadcasts), onEvent))),
        spawn(executor, follow(followers, followChannel(std::move(channelStatuses), onEvent))),
        spawn(executor, follow(followers, followClient(std::move(clientStatuses)))),
    };
    std::exception_ptr failure;
    try {
        co_await channel->subscribe();
        co_await firstToEnd(followers);
        failure = followers->firstOutcome.value_or(nullptr);
    } catch (...) {
        failure = std::current_exception();
    }
    // All three followers are cancelled and awaited before the client is disconnected, so none is
    // still reading its streams afterwards. A failure of subscribe itself takes this same path.
    for (const auto& task : tasks)
        task.cancel();
    for (const auto& task : tasks)
        co_await task;
    client->disconnect();
    if (failure)
        std::rethrow_exception(failure);
}

Task<void> sleepUnlessCancelled(double seconds)
{
    try {
        co_await sleepFor(seconds);
    } catch (const CancellationError&) {
    }
}

}  // namespace

DesktopRealtime::DesktopRealtime(std::shared_ptr<DesktopLinkClientProviding> client, Session session, Sleep sleep,
                                 Now now)
    : state_(std::make_shared<State>())
{
    if (!client || !session || !sleep || !now)
        throw std::invalid_argument("the realtime runner needs its client, session, sleep and clock");
    state_->client = std::move(client);
    state_->session = std::move(session);
    state_->sleep = std::move(sleep);
    state_->now = std::move(now);
}

DesktopRealtime::Session DesktopRealtime::defaultSession(Executor& executor, RealtimeClientFactory makeClient,
                                                         EnvironmentLookup environment)
{
    // The executor is captured by reference, so it must outlive every session this function
    // starts.
    return [&executor, makeClient = std::move(makeClient), environment = std::move(environment)](
               std::string deviceId, RealtimeEventHandler onEvent) {
        return oneConnection(executor, makeClient, environment, std::move(deviceId), std::move(onEvent));
    };
}

DesktopRealtime::Sleep DesktopRealtime::defaultSleep()
{
    return sleepUnlessCancelled;
}

Task<void> DesktopRealtime::run(RealtimeEventHandler onEvent)
{
    auto state = state_;
    double backOff = 1;
    while (!isCancelled()) {
        const double start = state->now();
        try {
            // A failed registration is tried again on the next pass. A successful one is kept, so
            // later passes reuse the identifier.
            if (!state->deviceId)
                state->deviceId = co_await state->client->registerDevice();
            if (!isCancelled())
                co_await state->session(*state->deviceId, onEvent);
        } catch (...) {
            // Whatever ended the connection, the loop connects again after the delay.
        }
        // Checking here and again after the sleep lets cancellation end the loop without another
        // wait or connection.
        if (isCancelled())
            co_return;
        const bool wasLong = state->now() - start >= longConnectionSeconds;
        co_await state->sleep((wasLong ? 1 : backOff) + state->jitter());
        if (isCancelled())
            co_return;
        // Example: connections that keep ending quickly wait 1, 2, 4, 8, 16, 30, 30 seconds, each
        // plus jitter. After a long connection the wait is 1 and backOff becomes 2, so a quick
        // failure after that waits 2.
        backOff = std::min(longestBackOffSeconds, wasLong ? 2 : backOff * 2);
    }
}

std::optional<std::string> DesktopRealtime::deviceId() const
{
    return state_->deviceId;
}

}  // namespace zelmor
