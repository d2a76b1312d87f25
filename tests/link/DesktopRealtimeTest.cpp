/*
 * Exercises DesktopRealtime in two layers. The first is the reconnect loop, driven by a scripted
 * registering client, a fake session that lasts a set number of seconds and then throws, and a
 * sleep that records each wait. The second is the default session, run against a scripted realtime
 * client whose streams the tests feed by hand. Every test runs on a ManualExecutor, so time moves
 * only through advance and runUntilIdle, and waits and event times compare as exact numbers. Loop
 * tests recover each back-off base by stripping a jitter that must lie in [0, 1]. Session tests
 * read what the session asked of the client from a shared RealtimeScript.
 */
#include "LinkTestSupport.h"

#include "async/Sleep.h"
#include "async/TaskHandle.h"
#include "link/DesktopRealtime.h"
#include "platform/http/URLText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

using namespace zelmor;
using namespace zelmor::test;

namespace {

// Registers as scripted: the first `failures` calls fail.
class RegisteringClient final : public DesktopLinkClientProviding {
public:
    // Counts every attempt, failed or not. While `failures` is above zero, each call uses one up
    // and throws: with failures = 5, calls one to five throw and the sixth returns the id.
    Task<std::string> registerDevice() override
    {
        ++registrations;
        if (failures > 0) {
            --failures;
            throw std::runtime_error("offline");
        }
        co_return "device-9";
    }
    // The loop only registers, so each other operation throws at once, and a call the test did not
    // expect surfaces as a failure.
    Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() override { throw std::logic_error("unused"); }
    Task<DesktopPairing> createPairingSession(std::optional<std::string>) override { throw std::logic_error("unused"); }
    Task<DesktopStatusSnapshot> getStatus() override { throw std::logic_error("unused"); }
    Task<DesktopPrayerPreferences> updateDesktopPrayerPreferences(
        Components::Schemas::UpdateDesktopPrayerPreferencesRequest) override
    {
        throw std::logic_error("unused");
    }
    Task<void> signOutDevice() override { throw std::logic_error("unused"); }
    Task<void> requestDownloadLink(std::string) override { throw std::logic_error("unused"); }

    // Set before the loop runs; `registrations` is read back afterwards to count how often the
    // loop registered.
    int failures = 0;
    int registrations = 0;
};

// Stands in for a connected session: it stays up for `seconds` of executor time and then ends with
// an error, the way a dropped connection does, so each session is followed by a wait.
Task<void> lasting(double seconds)
{
    co_await sleepFor(seconds);
    throw std::runtime_error("dropped");
}

// The loop with a session that lasts the scripted seconds (then fails) and a sleep that records.
class RealtimeLoopTest : public ::testing::Test {
protected:
    // Wires the loop to the fixture. Each session records the device id it got and takes the next
    // scripted duration, or 0 once the deque is empty. Each wait is recorded before the real sleep
    // runs on the executor. The clock is the executor's, so a session's length is measured in the
    // same time the tests advance.
    DesktopRealtime realtime()
    {
        return DesktopRealtime(
            client,
            [this](std::string deviceId, RealtimeEventHandler) {
                sessions.push_back(deviceId);
                const double seconds = durations.empty() ? 0 : durations.front();
                if (!durations.empty())
                    durations.pop_front();
                return lasting(seconds);
            },
            [this](double seconds) {
                waits.push_back(seconds);
                return DesktopRealtime::defaultSleep()(seconds);
            },
            [this] { return executor.now(); });
    }

    // Runs the loop until `count` waits have begun.
    TaskHandle<void> runUntilWaits(DesktopRealtime& loop, std::size_t count)
    {
        // The event handler does nothing, so only the loop's own registering, sessions and waits
        // are observed.
        auto task = spawn(executor, loop.run([]() -> Task<void> { co_return; }));
        // Everything that needs no time runs first. Time then moves in half-second steps, so the
        // loop is stopped within half a second of the count-th wait beginning.
        executor.runUntilIdle();
        while (waits.size() < count)
            executor.advance(0.5);
        return task;
    }

    // The waits without their jitter, which must lie in [0, 1].
    std::vector<double> baseWaits() const
    {
        std::vector<double> bases;
        for (double wait : waits) {
            // Waits of 30 or more belong to the cap; anything else is floored to a power of two.
            // For example, 4.7 gives log2 ≈ 2.23, floor 2, base 4 and jitter 0.7. The cap is
            // tested first because 30 is not a power of two, and 30.4 would otherwise floor to 16.
            const double base = wait >= 30 ? 30 : std::exp2(std::floor(std::log2(wait)));
            EXPECT_GE(wait - base, 0);
            EXPECT_LE(wait - base, 1);
            bases.push_back(base);
        }
        return bases;
    }

    ManualExecutor executor;
    std::shared_ptr<RegisteringClient> client = std::make_shared<RegisteringClient>();
    std::deque<double> durations;
    std::vector<std::string> sessions;
    std::vector<double> waits;
};

TEST_F(RealtimeLoopTest, QuickFailuresBackOffTo30Seconds)
{
    // Five failed registrations give waits of 1, 2, 4, 8 and 16. The sixth registration succeeds,
    // and its session lasts 0 seconds and throws, so the next wait would be 32 but is capped at
    // 30, as is the one after.
    client->failures = 5;
    auto loop = realtime();
    auto task = runUntilWaits(loop, 7);
    EXPECT_EQ(baseWaits(), (std::vector<double>{1, 2, 4, 8, 16, 30, 30}));
    EXPECT_EQ(client->registrations, 6) << "registered once it succeeded, and never again";
    // Compares against a vector of the same length filled with the id, so every session is checked
    // whatever the count.
    EXPECT_EQ(sessions, std::vector<std::string>(sessions.size(), "device-9"));
    task.cancel();
}

// One row of the long-connection table: how long each successive session lasts, and the base waits
// expected after them.
struct DurationCase {
    const char* name;
    std::deque<double> durations;
    std::vector<double> waits;
};

class LongConnections : public RealtimeLoopTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(LongConnections, StartTheBackOffAgain)
{
    // Copied before realtime() is built, so the session factory pops these durations in order.
    durations = GetParam().durations;
    auto loop = realtime();
    auto task = runUntilWaits(loop, GetParam().waits.size());
    EXPECT_EQ(baseWaits(), GetParam().waits);
    task.cancel();
}

// After61Seconds: sessions of 0 and 0 seconds back off 1 then 2; the 61-second session resets the
// back-off, so the following waits start again at 1, 2, 4. JustUnderAMinuteDoesNot: 59.5 seconds
// counts as short, so the waits keep doubling 1, 2, 4.
INSTANTIATE_TEST_SUITE_P(
    DesktopRealtime, LongConnections,
    ::testing::Values(DurationCase{"After61Seconds", {0, 0, 61, 0, 0}, {1, 2, 1, 2, 4}},
                      DurationCase{"ExactlyAMinuteCountsAsLong", {60, 0}, {1, 2}},
                      DurationCase{"JustUnderAMinuteDoesNot", {0, 59.5, 0}, {1, 2, 4}}),
    [](const auto& info) { return info.param.name; });

TEST_F(RealtimeLoopTest, CancellingTheWaitEndsTheLoop)
{
    auto loop = realtime();
    auto task = runUntilWaits(loop, 1);
    // Cancelling while the loop sits in its first wait ends run without an error, as result()
    // shows. The extra 100 seconds then show that no further session starts, and the registered id
    // is still readable from the loop.
    task.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_NO_THROW(task.result());
    executor.advance(100);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_EQ(loop.deviceId(), "device-9");
}

// What the session did with the scripted realtime client, and the stream ends the test drives.
struct RealtimeScript {
    std::string url;
    std::string apiKey;
    std::string channelName;
    // Starts true, so reading false afterwards shows the session itself passed false.
    bool channelIsPrivate = true;
    std::string broadcastEvent;
    std::shared_ptr<RealtimeStream<RealtimeBroadcast>::State> broadcasts;
    std::shared_ptr<RealtimeStream<RealtimeChannelStatus>::State> channelStatus;
    std::shared_ptr<RealtimeStream<RealtimeClientStatus>::State> clientStatus;
    // When set, subscribe throws this error to script a refused join.
    std::exception_ptr subscribeFailure;
    int clients = 0;
    int subscriptions = 0;
    int disconnects = 0;
};

class ScriptedChannel final : public RealtimeChannel {
public:
    explicit ScriptedChannel(RealtimeScript& script) : script_(script) {}

    RealtimeStream<RealtimeBroadcast> broadcastStream(std::string event) override
    {
        // Records the event name the session listens for and keeps the stream's state, so the test
        // can push broadcasts into it.
        script_.broadcastEvent = event;
        RealtimeStream<RealtimeBroadcast> stream;
        script_.broadcasts = stream.state();
        return stream;
    }
    RealtimeStream<RealtimeChannelStatus> statusStream() override
    {
        RealtimeStream<RealtimeChannelStatus> stream;
        script_.channelStatus = stream.state();
        // The channel reports unsubscribed before any join. The tests show the session does not
        // end on this first unsubscribed, only on one that comes after subscribed.
        stream.state()->yield(RealtimeChannelStatus::unsubscribed);
        return stream;
    }
    Task<void> subscribe() override
    {
        ++script_.subscriptions;
        // subscribe is a coroutine, so the rethrown error is delivered when the session awaits it
        // rather than at the call.
        if (script_.subscribeFailure)
            std::rethrow_exception(script_.subscribeFailure);
        co_return;
    }

private:
    RealtimeScript& script_;
};

class ScriptedClient final : public RealtimeClient {
public:
    explicit ScriptedClient(RealtimeScript& script) : script_(script) {}

    std::shared_ptr<RealtimeChannel> channel(std::string name, bool isPrivate) override
    {
        script_.channelName = name;
        script_.channelIsPrivate = isPrivate;
        return std::make_shared<ScriptedChannel>(script_);
    }
    RealtimeStream<RealtimeClientStatus> statusStream() override
    {
        RealtimeStream<RealtimeClientStatus> stream;
        script_.clientStatus = stream.state();
        // The client likewise starts out disconnected. A later drop counts only after connecting
        // has been seen, as ADropBeforeTheConnectionWasUpWaitsButOneAfterItFails shows.
        stream.state()->yield(RealtimeClientStatus::disconnected);
        return stream;
    }
    // Counted so tests can check that each way a session ends disconnects exactly once.
    void disconnect() override { ++script_.disconnects; }

private:
    RealtimeScript& script_;
};

// One connection of the production session over the scripted client; events take 5 s each.
class RealtimeSessionTest : public ::testing::Test {
protected:
    // Builds the production session with a client factory that hands back a ScriptedClient and an
    // environment read from the given map; the defaults give a URL with a trailing slash and a
    // key. The handler runs event() for each callback. runUntilIdle takes the session through
    // everything that needs no time: client, channel, streams and subscribe.
    TaskHandle<void> start(std::map<std::string, std::string> environment = {
                               {"ZELMOR_DESKTOP_SUPABASE_URL", "https://rt.zelmor.test/"},
                               {"ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_test"}})
    {
        auto session = DesktopRealtime::defaultSession(
            executor,
            [this](std::string url, RealtimeClientOptions options) {
                ++script.clients;
                script.url = url;
                script.apiKey = options.apiKey;
                return std::make_shared<ScriptedClient>(script);
            },
            [environment](std::string_view name) -> std::optional<std::string> {
                const auto found = environment.find(std::string(name));
                return found == environment.end() ? std::nullopt : std::optional(found->second);
            });
        auto task = spawn(executor, session("device-9", [this]() -> Task<void> { return event(); }));
        executor.runUntilIdle();
        return task;
    }

    // Each event takes 5 seconds of executor time, so overlapping events would show as start times
    // less than 5 apart.
    Task<void> event()
    {
        eventStarts.push_back(executor.monotonicNow());
        co_await sleepFor(5);
        eventEnds.push_back(executor.monotonicNow());
    }

    ManualExecutor executor;
    RealtimeScript script;
    std::vector<double> eventStarts;
    std::vector<double> eventEnds;
};

TEST_F(RealtimeSessionTest, TheJoinCallsBackOnce)
{
    auto task = start();
    // The trailing slash of the configured URL is not doubled when the realtime path is appended.
    EXPECT_EQ(script.url, "https://rt.zelmor.test/realtime/v1");
    EXPECT_EQ(script.apiKey, "sb_publishable_test");
    EXPECT_EQ(script.channelName, "desktop:device-9");
    EXPECT_FALSE(script.channelIsPrivate);
    EXPECT_EQ(script.broadcastEvent, "status_changed");
    EXPECT_EQ(script.subscriptions, 1);

    // Subscribing alone starts nothing, while subscribed starts one event. After 10 seconds with
    // no more status changes there is still only one, so the session calls back once per join and
    // keeps running.
    script.channelStatus->yield(RealtimeChannelStatus::subscribing);
    script.channelStatus->yield(RealtimeChannelStatus::subscribed);
    executor.advance(10);
    EXPECT_EQ(eventStarts.size(), 1u);
    EXPECT_FALSE(task.isDone());

    task.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    // Cancelling the session surfaces as CancellationError, whereas the loop turns a cancelled
    // wait into a normal end.
    EXPECT_THROW(task.result(), CancellationError);
    EXPECT_EQ(script.disconnects, 1);
}

TEST_F(RealtimeSessionTest, BroadcastsAreHandledOneAfterTheOther)
{
    auto task = start();
    // Two broadcasts with different payloads arrive at time 0. The second event starts only when
    // the first ends at 5, and it ends at 10.
    script.broadcasts->yield({"status_changed", "{}"});
    script.broadcasts->yield({"status_changed", "{\"linked\":true}"});
    executor.advance(20);
    EXPECT_EQ(eventStarts, (std::vector<double>{0, 5}));
    EXPECT_EQ(eventEnds, (std::vector<double>{5, 10}));
    task.cancel();
    executor.runUntilIdle();
}

TEST_F(RealtimeSessionTest, AKickAfterTheJoinEndsTheConnectionNormally)
{
    auto task = start();
    // Only an unsubscribed that follows subscribed ends the session, and it ends it without an
    // error; the event started by the join had already finished at 5.
    script.channelStatus->yield(RealtimeChannelStatus::subscribed);
    executor.advance(5);
    script.channelStatus->yield(RealtimeChannelStatus::unsubscribed);
    executor.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_NO_THROW(task.result());
    EXPECT_EQ(eventStarts.size(), 1u);
    EXPECT_EQ(script.disconnects, 1);
}

TEST_F(RealtimeSessionTest, ADropBeforeTheConnectionWasUpWaitsButOneAfterItFails)
{
    auto task = start();
    // A repeat of the initial disconnected, arriving before any connecting, is ignored.
    script.clientStatus->yield(RealtimeClientStatus::disconnected);
    executor.runUntilIdle();
    EXPECT_FALSE(task.isDone());

    // Once connecting has been seen, a disconnected fails the session with RealtimeError.
    script.clientStatus->yield(RealtimeClientStatus::connecting);
    script.clientStatus->yield(RealtimeClientStatus::disconnected);
    executor.runUntilIdle();
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), RealtimeError);
    EXPECT_EQ(script.disconnects, 1);
}

TEST_F(RealtimeSessionTest, AFailedSubscriptionEndsTheConnectionWithItsError)
{
    // The join fails during start's runUntilIdle, so the task is already done. The subscribe error
    // propagates unchanged, and the client is still disconnected.
    script.subscribeFailure = std::make_exception_ptr(std::runtime_error("join refused"));
    auto task = start();
    ASSERT_TRUE(task.isDone());
    EXPECT_THROW(task.result(), std::runtime_error);
    EXPECT_EQ(script.disconnects, 1);
}

TEST_F(RealtimeSessionTest, CancellingDuringAnEventStopsItAndDisconnects)
{
    auto task = start();
    // The broadcast's event starts at 0 and is 1 second into its 5-second sleep when the task is
    // cancelled; advancing past 5 shows the sleep never finished.
    script.broadcasts->yield({"status_changed", "{}"});
    executor.advance(1);
    task.cancel();
    executor.advance(10);
    ASSERT_TRUE(task.isDone());
    EXPECT_TRUE(eventEnds.empty()) << "the event's own wait was cut short";
    EXPECT_EQ(script.disconnects, 1);
}

// The rule of every address variable: one that holds no web address leaves the built-in one.
TEST_F(RealtimeSessionTest, AnUnusableRealtimeURLLeavesTheBuiltInOne)
{
    // The built-in realtime address, obtained from an environment where nothing is set.
    const std::string builtIn = desktopLinkRealtimeBaseURL([](std::string_view) { return std::nullopt; });
    // Empty, no scheme, a scheme with no host, and a socket scheme: each must be ignored in favour
    // of the built-in address.
    for (const char* url : {"", "realtime.zelmor.test", "https://", "wss://rt.zelmor.test"}) {
        // Cleared each round so an address left from the previous round cannot pass the check.
        script.url.clear();
        auto task = start({{"ZELMOR_DESKTOP_SUPABASE_URL", url}});
        EXPECT_EQ(script.url, appendingPathComponents(builtIn, "realtime/v1")) << url;
        task.cancel();
        executor.runUntilIdle();
    }
}

TEST_F(RealtimeSessionTest, TheLoopBacksOffFromAConnectionThatFailsAtOnce)
{
    std::vector<double> waits;
    DesktopRealtime loop(
        std::make_shared<RegisteringClient>(),
        DesktopRealtime::defaultSession(
            executor,
            [](std::string, RealtimeClientOptions) -> std::shared_ptr<RealtimeClient> {
                // Every connection fails at once when its client is made, which the loop treats as
                // a quick failure.
                throw RealtimeError("the realtime server cannot be reached");
            },
            [](std::string_view) -> std::optional<std::string> { return std::nullopt; }),
        [&waits](double seconds) {
            waits.push_back(seconds);
            return DesktopRealtime::defaultSleep()(seconds);
        },
        [this] { return executor.now(); });
    auto task = spawn(executor, loop.run([]() -> Task<void> { co_return; }));
    // 40 seconds is enough for four waits. The first three take at most 1 + 2 + 4 plus 3 seconds
    // of jitter, 10 in all, so the fourth wait, 8 plus jitter, has begun.
    executor.advance(40);
    ASSERT_GE(waits.size(), 4u);
    EXPECT_GE(waits[3], 8) << "each quick failure doubles the wait";
    EXPECT_LE(waits[3], 9);
    task.cancel();
    executor.runUntilIdle();
    EXPECT_TRUE(task.isDone());
}

}  // namespace
