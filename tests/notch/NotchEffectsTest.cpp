/*
 * Drives the notch view model's refresh through scripted location, prayer and notification fakes.
 * A refresh asks for a fix unless a manual place is stored, then looks the coordinates up for a
 * zone and a name. It computes today's and tomorrow's schedules in that zone and reschedules
 * notifications. isRefreshing and isResolvingTimeZone must both be down however a path ends. The
 * tests answer each step by hand to set the order of answers, failures, cached fallbacks and
 * mid-refresh picks. The last group runs one refresh through LocationService with a scripted
 * manager and geocoder and a transport that always fails.
 */
#include "NotchModelFixture.h"

#include "core/LocationService.h"
#include "platform/location/NominatimClient.h"
#include "support/ScriptedGeocoder.h"
#include "support/ScriptedLocationManager.h"

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace notchtest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Zones and picks for two more places; each pick carries its own label, which differs from the
// name its place gives.
const TimeZone paris = TimeZone::named("Europe/Paris").value();
const TimeZone tokyo = TimeZone::named("Asia/Tokyo").value();
const PendingLocationProvider::Place parisPlace{"Paris", "FR", paris};
const PendingLocationProvider::Place tokyoPlace{"Tokyo", "JP", tokyo};
const LocationResult parisPick{"id-paris", "Paris, France", {48.8566, 2.3522}, "FR"};
const LocationResult tokyoPick{"id-tokyo", "Tokyo, Japan", {35.6762, 139.6503}, "JP"};

// Everything waits for the test unless it says otherwise.
class RefreshTest : public NotchModelTest {
protected:
    // With autoFix and autoPlace reset, every fix and lookup stays pending until answerFix,
    // answerLookup or failLookup is called.
    RefreshTest()
    {
        location.autoFix.reset();
        location.autoPlace.reset();
        settings.markOnboardingComplete();
        makeModel();
    }

    // Both flags down and nothing waiting: what every refresh ends in.
    void expectSettled()
    {
        EXPECT_FALSE(model->isRefreshing.get());
        EXPECT_FALSE(model->isResolvingTimeZone.get());
    }

    std::vector<std::string> logMessages() const { return log->messages(); }
};

TEST_F(RefreshTest, ManualPlaceIsResolvedAndNamedByItsLabel)
{
    // A stored manual place skips the fix, so the refresh goes straight to the lookup.
    settings.setManualLocation(parisPick.coordinates.latitude, parisPick.coordinates.longitude, parisPick.label);
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    EXPECT_TRUE(model->isRefreshing.get());
    EXPECT_TRUE(model->isResolvingTimeZone.get());  // no schedule yet
    EXPECT_EQ(model->clockText(asr()), "--:--");
    location.answerLookup(parisPlace);
    executor.runUntilIdle();

    EXPECT_EQ(location.fixRequests, 0);
    // The name is the pick's label and the zone comes from the lookup; the country code is stored
    // for regional defaults.
    EXPECT_EQ(model->locationName.get(), "Paris, France");
    EXPECT_EQ(model->timeZone.get(), paris);
    EXPECT_EQ(defaults.value(SettingsKey::regionalDefaultsCountryCode), UserDefaultsValue{std::string("FR")});
    ASSERT_TRUE(model->schedule->has_value());
    // Two prayer requests are made: today's in Paris's zone at the pick's coordinates, then
    // tomorrow's.
    ASSERT_EQ(prayers.requests.size(), 2u);
    EXPECT_EQ(prayers.requests[0].timeZone, "Europe/Paris");
    EXPECT_EQ(prayers.requests[0].latitude, parisPick.coordinates.latitude);
    // Tomorrow is the same wall-clock time one calendar day later in the place's zone.
    EXPECT_EQ(prayers.requests[1].date, Calendar::gregorian(paris).addingDays(prayers.requests[0].date, 1));
    EXPECT_EQ(notifications.reschedules.size(), 1u);
    expectSettled();

    // With a schedule at hand the zone counts as known during the next refresh.
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    EXPECT_FALSE(model->isResolvingTimeZone.get());
    location.answerLookup(parisPlace);
    executor.runUntilIdle();
    expectSettled();
}

TEST_F(RefreshTest, FixIsResolvedAndNamedByTheService)
{
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    // Answering the fix starts the lookup. Answering the lookup computes both days and reschedules
    // notifications with them, the zone and the current time.
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    location.answerLookup(berlinPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->locationName.get(), "Berlin");
    EXPECT_EQ(model->timeZone.get(), berlin);
    EXPECT_FALSE(model->isUsingCachedLocationFallback.get());
    ASSERT_TRUE(model->nextSchedule->has_value());
    const auto& reschedule = notifications.reschedules.at(0);
    EXPECT_EQ(reschedule.schedules.size(), 2u);
    EXPECT_EQ(reschedule.timeZone, berlin);
    EXPECT_EQ(reschedule.now, clock.now());
    expectSettled();
}

TEST_F(RefreshTest, SecondRefreshWhileOneRunsIsDropped)
{
    model->send(VM::RefreshPrayerTimes{});
    // The second message arrives while the first refresh runs and starts no fix of its own.
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    EXPECT_EQ(location.fixRequests, 1);
}

TEST_F(RefreshTest, FailedFixWithoutCacheKeepsTheSchedules)
{
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    EXPECT_TRUE(model->isResolvingTimeZone.get());
    // Denied with nothing cached: nothing is computed, the reason is logged and notifications are
    // left alone.
    location.answerFix(LocationError::denied);
    executor.runUntilIdle();
    EXPECT_EQ(model->schedule.get(), std::nullopt);
    EXPECT_THAT(logMessages(), ElementsAre("Location unavailable: denied"));
    EXPECT_THAT(notifications.reschedules, IsEmpty());
    expectSettled();
}

TEST_F(RefreshTest, CachedFixFallbackIsReportedOncePerFallback)
{
    // A cached fix plus an automatic lookup answer mean every failing refresh falls back and
    // finishes.
    location.cached = berlinFix;
    location.autoPlace = berlinPlace;
    const auto refreshFailing = [&] {
        model->send(VM::RefreshPrayerTimes{});
        executor.runUntilIdle();
        location.answerFix(LocationError::unavailable);
        executor.runUntilIdle();
    };
    refreshFailing();
    EXPECT_TRUE(model->isUsingCachedLocationFallback.get());
    EXPECT_EQ(model->timeZone.get(), berlin);
    EXPECT_EQ(model->locationName.get(), "Berlin");
    EXPECT_TRUE(model->schedule->has_value());
    // A second fallback in a row reports no second event.
    refreshFailing();
    EXPECT_THAT(analytics.names(), ElementsAre("location_fallback_used"));

    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    // A successful fix ends the run of fallbacks, so the next failure is reported again.
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    EXPECT_FALSE(model->isUsingCachedLocationFallback.get());
    refreshFailing();
    EXPECT_THAT(analytics.names(), ElementsAre("location_fallback_used", "location_fallback_used"));
    expectSettled();
}

// After a manual place the service describes that place: the cached fix is named first.
TEST_F(RefreshTest, CachedFixIsNamedBeforeItIsUsed)
{
    location.cached = berlinFix;
    settings.setManualLocation(parisPick.coordinates.latitude, parisPick.coordinates.longitude, parisPick.label);
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    location.answerLookup(parisPlace);
    executor.runUntilIdle();
    ASSERT_EQ(model->timeZone.get(), paris);

    // After the Paris pick, using the current location with a denied fix falls back to the cached
    // Berlin fix. That fix is looked up before use, so zone, name and prayer zone all become
    // Berlin's.
    model->send(VM::UseCurrentLocation{});
    executor.runUntilIdle();
    location.answerFix(LocationError::denied);
    executor.runUntilIdle();
    ASSERT_EQ(location.lookups.size(), 2u);
    EXPECT_EQ(location.lookups[1], berlinFix);
    location.answerLookup(berlinPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->timeZone.get(), berlin);
    EXPECT_EQ(model->locationName.get(), "Berlin");
    EXPECT_EQ(prayers.requests.back().timeZone, "Europe/Berlin");
    expectSettled();
}

// When naming the cached fix fails, the place stays as the service has it.
TEST_F(RefreshTest, CachedFixWhoseLookupFailsKeepsThePlaceAsItIs)
{
    location.cached = berlinFix;
    // The service already holds Paris. When the cached fix's lookup fails, zone and name stay
    // Paris's, the schedule is computed at the cached coordinates, and both failures are logged.
    location.place = parisPlace;
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    location.answerFix(LocationError::denied);
    executor.runUntilIdle();
    location.failLookup("offline");
    executor.runUntilIdle();
    EXPECT_EQ(model->timeZone.get(), paris);
    EXPECT_EQ(model->locationName.get(), "Paris");
    EXPECT_TRUE(model->isUsingCachedLocationFallback.get());
    EXPECT_EQ(prayers.requests.back().latitude, berlinFix.latitude);
    EXPECT_THAT(logMessages(), ElementsAre("Location unavailable: denied", "Place lookup failed: offline"));
    expectSettled();
}

// A failed lookup used to leave both flags up for good, dropping every later refresh.
TEST_F(RefreshTest, FailedLookupEndsTheRefreshWithThePlaceAsItIs)
{
    location.place = parisPlace;
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    location.failLookup("no route to host");
    executor.runUntilIdle();
    // After a failed lookup the refresh still finishes: flags down, a clock time instead of
    // dashes, and schedules at the fix's coordinates.
    expectSettled();
    EXPECT_EQ(model->clockText(asr()).find("--:--"), std::string::npos);
    EXPECT_TRUE(model->schedule->has_value());
    EXPECT_EQ(prayers.requests.back().latitude, berlinFix.latitude);
    EXPECT_THAT(logMessages(), ElementsAre("Place lookup failed: no route to host"));

    // A later refresh is not dropped; it asks for a second fix.
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    EXPECT_EQ(location.fixRequests, 2);
}

// A throwing effect is logged and the effects after it still run.
TEST_F(RefreshTest, ThrowingEffectLeavesTheRestOfItsList)
{
    // Completing onboarding runs a list of effects. The fix effect throws, yet the navigation
    // effect still runs exactly once and the failure is logged.
    settings.resetOnboarding();
    location.cached = berlinFix;
    attachNavigation();
    model->send(VM::CompleteOnboarding{});
    executor.runUntilIdle();
    location.throwFromFix("location manager went away");
    executor.runUntilIdle();
    EXPECT_EQ(navigation->count("onboarding completed"), 1);
    EXPECT_THAT(logMessages(), ElementsAre("Effect failed: location manager went away"));
    expectSettled();
}

TEST_F(RefreshTest, ShiftedClockStoresSchedulesWithoutTouchingNotifications)
{
    location.autoFix = berlinFix;
    location.autoPlace = berlinPlace;
    // Three hours ahead of real time, the clock change itself triggers a refresh, with fix and
    // lookup answered at once.
    clock.advance(3 * 3600);
    executor.runUntilIdle();  // the clock change refreshes
    EXPECT_TRUE(model->schedule->has_value());
    EXPECT_EQ(prayers.requests.at(0).date, clock.now());
    // Schedules for the shifted date are stored, but notifications are not rescheduled, not even
    // when the notification copy changes.
    EXPECT_THAT(notifications.reschedules, IsEmpty());
    send(VM::NotificationCopyUpdated{});
    EXPECT_THAT(notifications.reschedules, IsEmpty());
}

TEST_F(RefreshTest, SyncPassesOnlyTheDaysThatExist)
{
    location.autoFix = berlinFix;
    location.autoPlace = berlinPlace;
    // Computing the 7th fails, so today has no schedule and only tomorrow's reaches the
    // reschedule.
    prayers.failingDayOfMonth = 7;
    send(VM::RefreshPrayerTimes{});
    EXPECT_EQ(model->schedule.get(), std::nullopt);
    ASSERT_TRUE(model->nextSchedule->has_value());
    ASSERT_EQ(notifications.reschedules.size(), 1u);
    ASSERT_EQ(notifications.reschedules[0].schedules.size(), 1u);
    EXPECT_EQ(notifications.reschedules[0].schedules[0].prayers, model->nextSchedule.get()->prayers);
}

// ---------------------------------------------------------------------------------------------
// Overtaken places: a newer choice always wins, whatever order the answers come in.

TEST_F(RefreshTest, CityPickedDuringARefreshIsNotUndoneByTheOlderFix)
{
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    // Paris is picked while the refresh's fix is still pending.
    model->send(VM::SetManualLocation{parisPick});
    executor.runUntilIdle();
    location.answerFix(berlinFix);  // the refresh starts over with the stored city
    executor.runUntilIdle();
    // Two lookups are pending, and the second is for Paris's coordinates. Answering them in either
    // order ends in Paris.
    ASSERT_EQ(location.pendingLookups.size(), 2u);
    EXPECT_EQ(location.pendingLookups[1].coordinates, parisPick.coordinates);
    location.answerLookup(parisPlace, 1);
    executor.runUntilIdle();
    location.answerLookup(parisPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->locationName.get(), "Paris, France");
    EXPECT_EQ(model->timeZone.get(), paris);
    EXPECT_EQ(prayers.requests.back().latitude, parisPick.coordinates.latitude);
    expectSettled();
}

TEST_F(RefreshTest, CityPickedWhileTheFixIsNamedIsNotUndoneByIt)
{
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    // Paris is picked while the fix's lookup is pending, and the pick's own lookup is answered
    // first.
    model->send(VM::SetManualLocation{parisPick});
    executor.runUntilIdle();
    location.answerLookup(parisPlace, 1);
    executor.runUntilIdle();
    location.answerLookup(berlinPlace);  // the fix's, answered last: the refresh starts over
    executor.runUntilIdle();
    // The stale Berlin answer is not applied; instead the refresh restarts and looks up Paris
    // again.
    ASSERT_EQ(location.pendingLookups.size(), 1u);
    EXPECT_EQ(location.pendingLookups[0].coordinates, parisPick.coordinates);
    location.answerLookup(parisPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->locationName.get(), "Paris, France");
    EXPECT_EQ(model->timeZone.get(), paris);
    EXPECT_EQ(prayers.requests.back().latitude, parisPick.coordinates.latitude);
    expectSettled();
}

TEST_F(RefreshTest, UseCurrentLocationDuringARefreshIsNotLost)
{
    settings.setManualLocation(parisPick.coordinates.latitude, parisPick.coordinates.longitude, parisPick.label);
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    model->send(VM::UseCurrentLocation{});  // its own refresh is dropped: one is running
    executor.runUntilIdle();
    location.answerLookup(parisPlace);
    executor.runUntilIdle();
    // The dropped request is not lost: once the running refresh is done with Paris, one fix is
    // requested and its place is applied.
    EXPECT_EQ(location.fixRequests, 1);
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    location.answerLookup(berlinPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->locationName.get(), "Berlin");
    EXPECT_EQ(model->timeZone.get(), berlin);
    expectSettled();
}

// Two quick picks in onboarding: the later one is applied, onboarding moves one step only.
TEST_F(RefreshTest, DoublePickInOnboardingAdvancesOnce)
{
    // The loop reuses one model. Each order ends at step 2 with Tokyo, the later pick, and
    // onboarding not complete.
    for (const bool newerAnswersFirst : {false, true}) {
        SCOPED_TRACE(newerAnswersFirst);
        send(VM::ShowOnboarding{});
        send(VM::SetManualLocation{parisPick});
        send(VM::SetManualLocation{tokyoPick});
        ASSERT_EQ(location.pendingLookups.size(), 2u);
        if (newerAnswersFirst) {
            // The second argument picks which pending lookup to answer by its index.
            location.answerLookup(tokyoPlace, 1);
            executor.runUntilIdle();
            location.answerLookup(parisPlace);
        } else {
            location.answerLookup(parisPlace);
            executor.runUntilIdle();
            location.answerLookup(tokyoPlace);
        }
        executor.runUntilIdle();
        EXPECT_EQ(model->onboardingStep.get(), 2);
        EXPECT_EQ(model->state.get(), NotchState::onboarding);
        EXPECT_FALSE(settings.isOnboardingComplete());
        EXPECT_EQ(model->locationName.get(), "Tokyo, Japan");
        EXPECT_EQ(model->timeZone.get(), tokyo);
        EXPECT_EQ(settings.manualPlaceLabel(), "Tokyo, Japan");
        expectSettled();
    }
}

TEST_F(RefreshTest, PickInOnboardingMovesToTheLinkStepThenCompletes)
{
    location.autoPlace = tokyoPlace;
    settings.resetOnboarding();
    send(VM::Start{});
    // The pick's TaskHandle is valid at once and done once the executor idles.
    const TaskHandle<void> pick = model->send(VM::SetManualLocation{tokyoPick});
    ASSERT_TRUE(pick);
    executor.runUntilIdle();
    EXPECT_TRUE(pick.isDone());
    // The first pick only moves onboarding to step 2 and stores the country, without any event.
    EXPECT_EQ(model->onboardingStep.get(), 2);
    EXPECT_FALSE(settings.isOnboardingComplete());
    EXPECT_EQ(defaults.value(SettingsKey::regionalDefaultsCountryCode), UserDefaultsValue{std::string("JP")});
    EXPECT_THAT(analytics.names(), IsEmpty());

    // A pick at step 2 completes onboarding, opens the panel and reports the completion.
    send(VM::SetManualLocation{parisPick});
    EXPECT_TRUE(settings.isOnboardingComplete());
    EXPECT_EQ(model->state.get(), NotchState::expanded);
    EXPECT_THAT(analytics.names(), ElementsAre("onboarding_completed"));
    // The pick keeps its own label, whatever the service calls the place.
    EXPECT_EQ(model->locationName.get(), "Paris, France");
}

TEST_F(RefreshTest, FailedPickLookupIsLoggedAndTheScheduleStillComputed)
{
    // The pick's lookup fails, yet the schedule is still computed and the pick's own country code
    // is stored.
    model->send(VM::SetManualLocation{parisPick});
    executor.runUntilIdle();
    EXPECT_TRUE(model->isResolvingTimeZone.get());
    location.failLookup("timed out");
    executor.runUntilIdle();
    expectSettled();
    EXPECT_TRUE(model->schedule->has_value());
    EXPECT_EQ(defaults.value(SettingsKey::regionalDefaultsCountryCode), UserDefaultsValue{std::string("FR")});
    EXPECT_THAT(logMessages(), ElementsAre("Place lookup failed: timed out"));
}

TEST_F(RefreshTest, EffectsOfAGoneModelDoNothing)
{
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    // The model is dropped while its fix is pending; the answer then starts no lookup and no
    // prayer computation.
    model.reset();
    location.answerFix(berlinFix);
    executor.runUntilIdle();
    EXPECT_THAT(location.pendingLookups, IsEmpty());
    EXPECT_THAT(prayers.requests, IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// One refresh through the real location service.

class NoNetwork final : public HttpTransport {
public:
    // Fails every request with cannotConnect. The co_return makes the body a coroutine, so the
    // throw goes to the task's promise instead of out of the call.
    Task<HttpResponse> send(HttpRequest) override
    {
        throw HttpTransportError(HttpTransportError::Kind::cannotConnect, "offline");
        co_return HttpResponse{};
    }
};

class RealLocationServiceTest : public NotchModelTest {
protected:
    // Builds the real LocationService over a scripted manager, the scripted geocoder and a
    // NominatimClient on the failing transport, then builds the model on that service. The manager
    // stays reachable through a raw pointer after the service takes ownership. Tests set the
    // geocoder's outcomes before calling this.
    void makeService()
    {
        auto owned = std::make_unique<ScriptedLocationManager>();
        manager = owned.get();
        // Authorized, so a refresh asks the manager for a location.
        manager->status = LocationAuthorizationStatus::authorizedAlways;
        service = LocationService::create(std::move(owned), geocoder,
                                          std::make_shared<NominatimClient>(network, executor, "https://geo.test"),
                                          defaults, executor, executor);
        settings.markOnboardingComplete();
        model = VM::create(
            {*service, prayers, settings, notifications, &account, clock, analytics, haptics, host, executor});
    }

    std::shared_ptr<NoNetwork> network = std::make_shared<NoNetwork>();
    std::shared_ptr<ScriptedGeocoder> geocoder = std::make_shared<ScriptedGeocoder>();
    ScriptedLocationManager* manager = nullptr;
    std::shared_ptr<LocationService> service;
};

TEST_F(RealLocationServiceTest, FixNamedByTheGeocoder)
{
    // The placemark's country, DE, selects the regional calculation method checked below.
    geocoder->outcomes = {std::vector<Placemark>{{"Berlin", std::nullopt, "DE", "Europe/Berlin"}}};
    makeService();
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    ASSERT_EQ(manager->locationRequests, 1);
    manager->deliver({{berlinFix.latitude, berlinFix.longitude}});
    executor.runUntilIdle();
    EXPECT_EQ(model->locationName.get(), "Berlin");
    EXPECT_EQ(model->timeZone.get(), berlin);
    EXPECT_EQ(settings.calculationMethod(), SettingsStore::regionalDefaults("DE").method);
    EXPECT_EQ(prayers.requests.at(0).timeZone, "Europe/Berlin");
    EXPECT_TRUE(model->schedule->has_value());
}

TEST_F(RealLocationServiceTest, FailingLookupStillComputesTheSchedule)
{
    // The geocoder's only outcome is an error. The refresh still ends with both flags down, a
    // schedule in the service's zone and one logged lookup failure.
    geocoder->outcomes = {std::string("503 from the geocoder")};
    makeService();
    model->send(VM::RefreshPrayerTimes{});
    executor.runUntilIdle();
    manager->deliver({{berlinFix.latitude, berlinFix.longitude}});
    executor.runUntilIdle();
    EXPECT_FALSE(model->isRefreshing.get());
    EXPECT_FALSE(model->isResolvingTimeZone.get());
    EXPECT_TRUE(model->schedule->has_value());
    EXPECT_EQ(model->timeZone.get(), service->timeZone());
    EXPECT_THAT(log->messages(), ElementsAre(HasSubstr("Place lookup failed: ")));
}

}  // namespace
}  // namespace zelmor
