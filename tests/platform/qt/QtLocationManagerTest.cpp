/*
 * Drives QtLocationManager through a scripted positioning source, a scripted consent prompt, an
 * in-memory settings store and a ManualExecutor, recording what reaches its delegate as strings.
 * Consent is asked through the prompt and stored under location_consent_given. Only with consent
 * does the manager ask the source for a fix, with a 30-second time-out run on the executor's
 * clock. Delegate calls are posted to the executor, so tests run it until idle or advance it
 * before reading events. allow() in the fixture grants consent and clears the events, leaving a
 * manager ready for location requests.
 */
#include "async/ManualExecutor.h"
#include "platform/qt/QtLocationManager.h"
#include "platform/settings/InMemoryUserDefaults.h"

#include <QGeoPositionInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelmor {
namespace {

// A positioning source that answers only when the test says so.
class ScriptedPositionSource final : public QGeoPositionInfoSource {
public:
    // No Qt parent: the manager owns the source through the unique_ptr handed to it.
    ScriptedPositionSource() : QGeoPositionInfoSource(nullptr) {}

    QGeoPositionInfo lastKnownPosition(bool) const override { return last; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Only records the time-out. No fix comes until answer() is called, so a test can count the
    // requests that went out and read their time-outs.
    void requestUpdate(int timeout) override { requestTimeouts.push_back(timeout); }

    // Sets the last known position too, then emits positionUpdated at once, inside the call.
    void answer(double latitude, double longitude)
    {
        last = QGeoPositionInfo(QGeoCoordinate(latitude, longitude), QDateTime::currentDateTimeUtc());
        emit positionUpdated(last);
    }

    QGeoPositionInfo last;
    std::vector<int> requestTimeouts;
};

// Answers only when the test chooses, as the user would.
class ScriptedConsentPrompt final : public LocationConsentPrompt {
public:
    Subscription ask(std::function<void(bool allowed)> answer) override
    {
        ++timesAsked;
        // Each ask replaces the held callback. The shared_ptr lets the returned Subscription clear
        // it without owning it.
        open_ = std::make_shared<std::function<void(bool)>>(std::move(answer));
        // Through the weak_ptr, dropping a Subscription does nothing once choose() has taken the
        // callback or a later ask has replaced it.
        return Subscription([open = std::weak_ptr(open_)] {
            if (const auto question = open.lock())
                *question = nullptr;
        });
    }

    // Open means a callback is held and its Subscription has not cleared it.
    bool isOpen() const { return open_ && *open_; }

    void choose(bool allowed)
    {
        ASSERT_TRUE(isOpen());
        // open_ is emptied before the call, so the callback may ask again or drop its Subscription
        // without touching the one being run.
        const auto question = std::exchange(open_, nullptr);
        (*question)(allowed);
    }

    int timesAsked = 0;

private:
    std::shared_ptr<std::function<void(bool)>> open_;
};

class RecordingDelegate final : public LocationManagerDelegate {
public:
    void locationManagerDidUpdateLocations(std::vector<LocationFix> locations) override
    {
        for (const auto& fix : locations)
            events.push_back("fix " + std::to_string(fix.latitude) + " " + std::to_string(fix.longitude));
    }
    void locationManagerDidFailWithError(std::string errorDescription) override
    {
        events.push_back("failed: " + errorDescription);
    }
    void locationManagerDidChangeAuthorization() override { events.push_back("authorization changed"); }

    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class QtLocationManagerTest : public ::testing::Test {
protected:
    QtLocationManagerTest()
    {
        // The raw pointer is kept so tests can script the source after ownership moves into the
        // manager.
        auto owned = std::make_unique<ScriptedPositionSource>();
        source = owned.get();
        manager = std::make_unique<QtLocationManager>(defaults, executor, prompt, std::move(owned));
        manager->setDelegate(delegate);
    }

    // Grants consent and flushes the resulting authorization event, so a test starts with consent
    // and an empty event list.
    void allow()
    {
        manager->requestWhenInUseAuthorization();
        prompt.choose(true);
        executor.runUntilIdle();
        delegate->events.clear();
    }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    ScriptedConsentPrompt prompt;
    // Shared, so the delegate outlives the manager and events posted before a reset can still be
    // read.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    ScriptedPositionSource* source = nullptr;
    std::unique_ptr<QtLocationManager> manager;
};

TEST_F(QtLocationManagerTest, AskingForPermissionShowsThePromptAndStoresTheUsersChoice)
{
    const struct {
        const char* name;
        bool allowed;
        LocationAuthorizationStatus status;
    } cases[] = {
        {"Allow", true, LocationAuthorizationStatus::authorizedAlways},
        {"Don't Allow", false, LocationAuthorizationStatus::denied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, prompt and delegate, so the first choice cannot leak into
        // the second; only the executor is shared.
        InMemoryUserDefaults choices;
        ScriptedConsentPrompt asking;
        auto located = std::make_shared<RecordingDelegate>();
        // A null source: none is needed to ask for consent.
        QtLocationManager locating(choices, executor, asking, nullptr);
        locating.setDelegate(located);

        EXPECT_EQ(locating.authorizationStatus(), LocationAuthorizationStatus::notDetermined);
        locating.requestWhenInUseAuthorization();
        locating.requestWhenInUseAuthorization();  // the open question answers both
        executor.runUntilIdle();
        EXPECT_EQ(asking.timesAsked, 1);
        // Asking alone changes nothing until the prompt answers.
        EXPECT_EQ(locating.authorizationStatus(), LocationAuthorizationStatus::notDetermined);
        EXPECT_TRUE(located->events.empty());

        asking.choose(c.allowed);
        EXPECT_TRUE(located->events.empty());  // never from within the answer
        // The status and the stored choice change at once inside choose; only the delegate's
        // notice waits for the executor.
        EXPECT_EQ(locating.authorizationStatus(), c.status);
        EXPECT_EQ(choices.boolValue("location_consent_given"), c.allowed);
        executor.runUntilIdle();
        EXPECT_EQ(located->events, Events{"authorization changed"});

        // Chosen once: asking again shows nothing, and the next launch reads the same choice.
        locating.requestWhenInUseAuthorization();
        EXPECT_EQ(asking.timesAsked, 1);
        // A new manager over the same store reads the stored choice without asking, so false gives
        // denied.
        EXPECT_EQ(QtLocationManager(choices, executor, asking, nullptr).authorizationStatus(), c.status);
    }
}

TEST_F(QtLocationManagerTest, NoFixIsRequestedOrHandedOutWithoutConsent)
{
    // A last known position is set, so any leak through location() would show.
    source->last = QGeoPositionInfo(QGeoCoordinate(48.8566, 2.3522), QDateTime::currentDateTimeUtc());
    manager->requestWhenInUseAuthorization();
    // Requested while the question is open, so it fails rather than waiting for the answer; this
    // is the first failure in the expected events.
    manager->requestLocation();
    EXPECT_FALSE(manager->location());
    prompt.choose(false);
    manager->requestLocation();
    executor.runUntilIdle();
    // No request reached the source at any point.
    EXPECT_TRUE(source->requestTimeouts.empty());
    EXPECT_FALSE(manager->location());
    EXPECT_EQ(delegate->events, (Events{"failed: location use has not been allowed", "authorization changed",
                                        "failed: location use has not been allowed"}));
}

TEST_F(QtLocationManagerTest, AManagerGoneWhileThePromptIsOpenClosesItAndStoresNothing)
{
    manager->requestWhenInUseAuthorization();
    ASSERT_TRUE(prompt.isOpen());
    // Destroying the manager must drop its Subscription to the prompt, clearing the open callback,
    // so a later answer cannot reach it.
    manager.reset();
    EXPECT_FALSE(prompt.isOpen());
    executor.runUntilIdle();
    EXPECT_FALSE(defaults.hasValue("location_consent_given"));
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(QtLocationManagerTest, FixIsPassedOnAndBecomesTheKnownLocation)
{
    allow();
    EXPECT_FALSE(manager->location());
    manager->requestLocation();
    manager->requestLocation();  // the one request out answers both
    // One request to the source, with its time-out in milliseconds.
    EXPECT_EQ(source->requestTimeouts, std::vector<int>{30'000});
    source->answer(48.8566, 2.3522);
    executor.runUntilIdle();
    // std::to_string prints six decimals, hence 48.856600.
    EXPECT_EQ(delegate->events, Events{"fix 48.856600 2.352200"});
    EXPECT_EQ(manager->location(), (LocationFix{48.8566, 2.3522}));

    // The time-out of an answered request never fires.
    executor.advance(60);
    EXPECT_EQ(delegate->events.size(), 1u);
}

TEST_F(QtLocationManagerTest, RequestWithoutAFixEndsInAFailureAfterTheTimeOut)
{
    allow();
    manager->requestLocation();
    // The time-out is due 30 seconds after the request on the executor's clock: at 29.9 nothing
    // has happened, and the last 0.1 brings it due.
    executor.advance(29.9);
    EXPECT_TRUE(delegate->events.empty());
    executor.advance(0.1);
    executor.runUntilIdle();
    EXPECT_EQ(delegate->events, Events{"failed: no position within the time-out"});

    // A late answer is not passed on; the next request is a new one.
    source->answer(1, 2);
    executor.runUntilIdle();
    EXPECT_EQ(delegate->events.size(), 1u);
    manager->requestLocation();
    // A second entry in requestTimeouts shows the earlier request was ended by its time-out.
    EXPECT_EQ(source->requestTimeouts.size(), 2u);
}

TEST_F(QtLocationManagerTest, SourceErrorsEndTheRequest)
{
    const struct {
        QGeoPositionInfoSource::Error error;
        const char* event;
    } cases[] = {
        {QGeoPositionInfoSource::AccessError, "failed: the positioning service refused access"},
        {QGeoPositionInfoSource::ClosedError, "failed: the positioning service closed"},
        {QGeoPositionInfoSource::UpdateTimeoutError, "failed: no position within the time-out"},
        {QGeoPositionInfoSource::UnknownSourceError, "failed: the positioning service failed"},
    };
    allow();
    for (const auto& c : cases) {
        delegate->events.clear();
        manager->requestLocation();
        // An errorOccurred with NoError must neither report nor end the request; only the second
        // signal gives the one expected event.
        emit source->errorOccurred(QGeoPositionInfoSource::NoError);
        emit source->errorOccurred(c.error);
        executor.runUntilIdle();
        EXPECT_EQ(delegate->events, Events{c.event});
        // Ending a request on an error also cancels its time-out timer.
        EXPECT_EQ(executor.pendingTimerCount(), 0u);
    }
}

TEST_F(QtLocationManagerTest, ErrorsWithNoRequestOutAreNotPassedOn)
{
    allow();
    // No requestLocation is out, so nobody is waiting for this access error.
    emit source->errorOccurred(QGeoPositionInfoSource::AccessError);
    executor.runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(QtLocationManagerTest, RequestsThatCannotBeServedFailAtOnce)
{
    // Without consent the request fails at once, and nothing is asked of the source.
    manager->requestLocation();
    executor.runUntilIdle();
    EXPECT_EQ(delegate->events, Events{"failed: location use has not been allowed"});
    EXPECT_TRUE(source->requestTimeouts.empty());

    // Same store and prompt as the fixture's manager; a null source means no positioning service
    // on this system.
    QtLocationManager withoutSource(defaults, executor, prompt, nullptr);
    withoutSource.setDelegate(delegate);
    withoutSource.requestWhenInUseAuthorization();
    prompt.choose(true);
    // Accuracy is set with no source to apply it to; the request after it still ends in the
    // no-service failure.
    withoutSource.setDesiredAccuracy(1000);
    withoutSource.requestLocation();
    executor.runUntilIdle();
    EXPECT_EQ(delegate->events, (Events{"failed: location use has not been allowed", "authorization changed",
                                        "failed: no positioning service on this system"}));
    EXPECT_FALSE(withoutSource.location());
}

TEST_F(QtLocationManagerTest, KilometreAccuracyNeedsNoSatellites)
{
    // 1000 prefers the non-satellite methods, while 10 asks for all of them.
    manager->setDesiredAccuracy(1000);
    EXPECT_EQ(source->preferredPositioningMethods(), QGeoPositionInfoSource::NonSatellitePositioningMethods);
    manager->setDesiredAccuracy(10);
    EXPECT_EQ(source->preferredPositioningMethods(), QGeoPositionInfoSource::AllPositioningMethods);
}

// The system's source is made only once a fix or the known position is wanted with consent, and
// then once, with the accuracy asked for before; a system without one is asked once.
TEST_F(QtLocationManagerTest, AMadeOnFirstUseSourceWaitsForConsentAndAWantedFix)
{
    // Once with a factory that makes a source, once with one that returns nullptr.
    for (const bool systemHasSource : {true, false}) {
        SCOPED_TRACE(systemHasSource ? "a source" : "no source");
        InMemoryUserDefaults choices;
        ScriptedConsentPrompt asking;
        auto located = std::make_shared<RecordingDelegate>();
        int made = 0;
        ScriptedPositionSource* madeSource = nullptr;
        auto locating = QtLocationManager::makingSourceOnFirstUse(
            choices, executor, asking, [&]() -> std::unique_ptr<QGeoPositionInfoSource> {
                ++made;
                if (!systemHasSource)
                    return nullptr;
                auto source = std::make_unique<ScriptedPositionSource>();
                madeSource = source.get();
                return source;
            });
        locating->setDelegate(located);
        // Accuracy set before the source exists must reach it when it is made, as the NonSatellite
        // check below shows.
        locating->setDesiredAccuracy(1000);
        locating->requestLocation();
        EXPECT_FALSE(locating->location());
        locating->requestWhenInUseAuthorization();
        EXPECT_EQ(made, 0) << "nothing is made without consent";

        asking.choose(true);
        // Two requests and a location() read after consent make one source only, and the two
        // requests share one 30-second request.
        locating->requestLocation();
        locating->location();
        locating->requestLocation();
        executor.runUntilIdle();
        EXPECT_EQ(made, 1);
        if (systemHasSource) {
            ASSERT_TRUE(madeSource);
            EXPECT_EQ(madeSource->preferredPositioningMethods(), QGeoPositionInfoSource::NonSatellitePositioningMethods);
            EXPECT_EQ(madeSource->requestTimeouts, std::vector<int>{30'000});
            madeSource->answer(21.4225, 39.8262);
            executor.runUntilIdle();
            EXPECT_EQ(located->events.back(), "fix 21.422500 39.826200");
        } else {
            // Before consent, the first request fails for lack of consent. After it, each of the
            // two requests fails for lack of a service, though the factory ran only once.
            EXPECT_EQ(located->events, (Events{"failed: location use has not been allowed", "authorization changed",
                                               "failed: no positioning service on this system",
                                               "failed: no positioning service on this system"}));
        }
    }
}

TEST_F(QtLocationManagerTest, NothingReachesTheDelegateOnceTheManagerIsGone)
{
    allow();
    manager->requestLocation();
    source->answer(1, 2);
    // The fix was posted before the manager went, so it still arrives. Advancing past the time-out
    // then adds no failure.
    manager.reset();
    executor.advance(60);
    EXPECT_EQ(delegate->events, Events{"fix 1.000000 2.000000"});  // posted before it went
}

}  // namespace
}  // namespace zelmor
