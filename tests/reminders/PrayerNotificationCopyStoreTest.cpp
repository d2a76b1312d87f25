/*
 * Tests the store that fetches prayer notification copy. A fake client keeps each device
 * registration and copy fetch pending until the test resolves or rejects it, and a manual executor
 * moves time only when told. The store is expected to register and then fetch, and to write the
 * copy and a refresh stamp into settings. It fires onCopyUpdated only when the stored copy
 * changes, logs failed fetches, and makes a forced attempt one period after each attempt ends.
 * Stopping or releasing the store mid-request is expected to store and log nothing.
 */
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerNotificationCopyStore.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zelmor {
namespace {

// Refresh period in seconds, handed to every store. The forced attempt comes this long after the
// previous attempt ends.
constexpr double day = 86'400;
// Start time of every manual clock. Stamps and expected times below are offsets from it.
constexpr double launch = 1'750'000'000;

// Builds payloads that differ only by version, so "v1" and "v2" compare unequal while two "v2"
// payloads compare equal.
PrayerNotificationCopyPayload document(std::string version)
{
    PrayerNotificationCopyPayload copy;
    copy.version = std::move(version);
    copy.start.common = {"Time to pray"};
    return copy;
}

// A link client whose answers the test releases; cancelling aborts a request, as the real one does.
class FakeFetcher final : public PrayerNotificationCopyFetching {
public:
    Task<std::string> registerDevice() override
    {
        ++registrations;
        // The completion is kept for the test to settle, and the coroutine stays suspended until
        // then.
        auto start = [this](Completion<std::string> completion) { pendingRegistration = abortable(completion); };
        co_return co_await suspendUntil<std::string>(std::move(start));
    }
    Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() override
    {
        ++fetches;
        auto start = [this](Completion<PrayerNotificationCopyPayload> completion) { pendingFetch = abortable(completion); };
        co_return co_await suspendUntil<PrayerNotificationCopyPayload>(std::move(start));
    }

    int registrations = 0;
    int fetches = 0;
    // Holds a request only while it is outstanding. Tests take it out with std::exchange so that a
    // later request shows up as a new one.
    std::optional<Completion<std::string>> pendingRegistration;
    std::optional<Completion<PrayerNotificationCopyPayload>> pendingFetch;

private:
    template <class T>
    static Completion<T> abortable(Completion<T> completion)
    {
        // The handler captures its own copy of the completion and rejects it with
        // CancellationError. The store is expected to treat that as a quiet abort, not a logged
        // failure.
        completion.onCancel([completion]() mutable { completion.reject(std::make_exception_ptr(CancellationError())); });
        return completion;
    }
};

struct CopyStoreTest : testing::Test {
    ManualExecutor executor{launch};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    FakeFetcher fetcher;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    // The manual executor fills both executor parameters, so timers and the clock share one time
    // source.
    std::shared_ptr<PrayerNotificationCopyStore> store =
        std::make_shared<PrayerNotificationCopyStore>(executor, executor, fetcher, settings, day);
    int updates = 0;

    void SetUp() override
    {
        // Routes AppLog into the capturing sink so messages can be asserted. TearDown detaches it
        // again.
        AppLog::setSink(log);
        store->onCopyUpdated = [this] { ++updates; };
    }
    void TearDown() override { AppLog::setSink(nullptr); }

    // Answers the registration and then the fetch; none fails the fetch.
    void answer(const std::optional<PrayerNotificationCopyPayload>& copy)
    {
        // ASSERT_TRUE only returns from this helper, so a missing request ends the helper early
        // and the failure is reported to the calling test.
        executor.runUntilIdle();
        ASSERT_TRUE(fetcher.pendingRegistration);
        std::exchange(fetcher.pendingRegistration, std::nullopt)->resolve("device-1");
        executor.runUntilIdle();
        ASSERT_TRUE(fetcher.pendingFetch);
        auto fetch = *std::exchange(fetcher.pendingFetch, std::nullopt);
        if (copy)
            fetch.resolve(*copy);
        else
            fetch.reject(std::make_exception_ptr(std::runtime_error("The network connection was lost.")));
        executor.runUntilIdle();
    }
};

TEST_F(CopyStoreTest, LaunchAttemptAndTheForcedOneADayLater)
{
    enum class Cached { nothing, same, other, unreadable };
    struct Case {
        const char* name;
        std::optional<double> stampAge;  // seconds before launch; negative lies in the future
        Cached cached;
        bool online;
        bool fetchedAtLaunch;
        bool updated;
    };
    // Traced with the one-day period: a stamp 2 hours old is fresh, so nothing is fetched, and
    // neither is one an hour in the future. A stamp 25 hours old is stale, so the launch fetch
    // runs, yet getting the same "v2" back is not an update. Without a stamp the store always
    // fetches, and onCopyUpdated fires only when the stored copy differs from "v2".
    const Case cases[] = {
        {"first launch", std::nullopt, Cached::nothing, true, true, true},
        {"two hours after a fetch", 2 * 3600, Cached::same, true, false, false},
        {"25 hours after a fetch", 25 * 3600, Cached::same, true, true, false},
        {"stamp in the future", -3600, Cached::same, true, false, false},
        {"same document", std::nullopt, Cached::same, true, true, false},
        {"new version", std::nullopt, Cached::other, true, true, true},
        {"offline", 25 * 3600, Cached::other, false, true, false},
        {"unreadable cache", std::nullopt, Cached::unreadable, true, true, true},
        {"offline without a cache", std::nullopt, Cached::nothing, false, true, false},
    };
    const auto fresh = document("v2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own clock, settings and client, so stamps and pending requests
        // cannot leak between cases. Only the fixture's shared log sink needs clearing.
        ManualExecutor clock{launch};
        InMemoryUserDefaults values;
        SettingsStore stored{values};
        FakeFetcher client;
        auto copyStore = std::make_shared<PrayerNotificationCopyStore>(clock, clock, client, stored, day);
        int updated = 0;
        copyStore->onCopyUpdated = [&] { ++updated; };
        log->clear();
        if (c.stampAge)
            stored.setLastPrayerNotificationCopyRefreshAt(launch - *c.stampAge);
        if (c.cached == Cached::same)
            stored.setCachedPrayerNotificationCopy(fresh);
        if (c.cached == Cached::other)
            stored.setCachedPrayerNotificationCopy(document("v1"));
        if (c.cached == Cached::unreadable)
            values.setData(SettingsKey::cachedPrayerNotificationCopy, {'{', 'x'});
        // Captured so that skipped or failed cases can show that neither the cache nor the stamp
        // was touched.
        const auto stampBefore = stored.lastPrayerNotificationCopyRefreshAt();
        const auto cacheBefore = stored.cachedPrayerNotificationCopy();

        copyStore->start();
        clock.runUntilIdle();
        EXPECT_EQ(client.registrations, c.fetchedAtLaunch ? 1 : 0);
        if (c.fetchedAtLaunch) {
            std::exchange(client.pendingRegistration, std::nullopt)->resolve("device-1");
            clock.runUntilIdle();
            auto fetch = *std::exchange(client.pendingFetch, std::nullopt);
            if (c.online)
                fetch.resolve(fresh);
            else
                fetch.reject(std::make_exception_ptr(std::runtime_error("offline")));
            clock.runUntilIdle();
        }
        EXPECT_EQ(updated, c.updated ? 1 : 0);
        if (c.fetchedAtLaunch && c.online) {
            EXPECT_EQ(stored.cachedPrayerNotificationCopy(), fresh);
            EXPECT_EQ(stored.lastPrayerNotificationCopyRefreshAt(), launch);
            EXPECT_TRUE(log->entries().empty());
        } else {
            EXPECT_EQ(stored.cachedPrayerNotificationCopy(), cacheBefore);
            EXPECT_EQ(stored.lastPrayerNotificationCopyRefreshAt(), stampBefore);
            // Only a rejected fetch logs, with the error's text appended. A skipped attempt logs
            // nothing.
            EXPECT_EQ(log->messages(), c.fetchedAtLaunch ? std::vector<std::string>{"Failed to refresh prayer notification copy: offline"}
                                                         : std::vector<std::string>{});
        }

        // A day after the launch attempt, whatever its outcome, a forced one.
        const int before = client.registrations;
        // No time passed during the attempt, so the forced attempt is due at launch + day. One
        // second short, the registration count stays put.
        clock.advance(day - 1);
        EXPECT_EQ(client.registrations, before);
        clock.advance(1);
        EXPECT_EQ(client.registrations, before + 1);
        // Stops the loop before this case's clock, settings and client are destroyed at the end of
        // the iteration.
        copyStore->stop();
        clock.runUntilIdle();
    }
}

TEST_F(CopyStoreTest, PeriodCountsFromTheEndOfTheAttempt)
{
    store->start();
    // The registration is still pending, so this attempt ends at launch + 30, not at launch.
    executor.advance(30);  // the server answers slowly
    answer(document("v1"));
    // One second before launch + 30 + day, so no second attempt yet.
    executor.advance(day - 1);
    EXPECT_EQ(fetcher.registrations, 1);
    executor.advance(1);
    answer(document("v1"));
    EXPECT_EQ(fetcher.registrations, 2);
    // The stamp records when the second attempt ended. Receiving the same "v1" again leaves
    // updates at 1.
    EXPECT_EQ(settings.lastPrayerNotificationCopyRefreshAt(), launch + 30 + day);
    EXPECT_EQ(updates, 1);
}

TEST_F(CopyStoreTest, StopWhileSleepingEndsTheLoopAndStartBeginsUnforced)
{
    store->start();
    answer(document("v1"));
    // The loop is sleeping toward launch + day when it is stopped.
    store->stop();
    executor.advance(3 * day);
    EXPECT_EQ(fetcher.registrations, 1);
    // Zero timers shows that stop removed the pending sleep as well as ending the loop.
    EXPECT_EQ(executor.pendingTimerCount(), 0u);

    store->start();  // the stamp is 3 days old: fetched at once
    executor.runUntilIdle();
    EXPECT_EQ(fetcher.registrations, 2);
    answer(document("v1"));
    store->stop();

    // Restamps the copy at launch + 3 days, so the next start finds a fresh stamp and waits.
    settings.setLastPrayerNotificationCopyRefreshAt(executor.now());
    store->start();  // fresh: nothing at start
    executor.runUntilIdle();
    EXPECT_EQ(fetcher.registrations, 2);
}

TEST_F(CopyStoreTest, StopMidFetchAbortsQuietlyAndStoresNothing)
{
    // Stops once while registration is pending and once while the fetch is pending. The fixture
    // store is started again for the second pass.
    for (bool duringRegistration : {true, false}) {
        SCOPED_TRACE(duringRegistration);
        store->start();
        executor.runUntilIdle();
        if (!duringRegistration) {
            std::exchange(fetcher.pendingRegistration, std::nullopt)->resolve("device-1");
            executor.runUntilIdle();
            ASSERT_TRUE(fetcher.pendingFetch);
        }
        // Stop is expected to cancel the outstanding request. The fake then rejects it with
        // CancellationError, and nothing may be logged or stored.
        store->stop();
        executor.runUntilIdle();
        EXPECT_TRUE(log->entries().empty());
        EXPECT_FALSE(settings.cachedPrayerNotificationCopy());
        EXPECT_FALSE(settings.lastPrayerNotificationCopyRefreshAt());
        EXPECT_EQ(updates, 0);
        EXPECT_EQ(fetcher.fetches, duringRegistration ? 0 : 1);
        // Clears completions left over from the cancelled pass, so the next pass sees only its own
        // requests.
        fetcher.pendingRegistration.reset();
        fetcher.pendingFetch.reset();
    }
}

TEST_F(CopyStoreTest, AStoreReleasedMidFetchStoresNothing)
{
    store->start();
    executor.runUntilIdle();
    std::exchange(fetcher.pendingRegistration, std::nullopt)->resolve("device-1");
    executor.runUntilIdle();
    // Drops the test's shared_ptr to the store while its fetch is pending. Resolving the fetch
    // afterwards is expected to leave the cache empty.
    store.reset();
    std::exchange(fetcher.pendingFetch, std::nullopt)->resolve(document("v1"));
    executor.runUntilIdle();
    EXPECT_FALSE(settings.cachedPrayerNotificationCopy());
}

}  // namespace
}  // namespace zelmor
