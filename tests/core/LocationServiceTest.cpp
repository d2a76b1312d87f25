/*
 * Tests LocationService, which answers requests for the device position through a location manager
 * whose delegate it is, caches the last fix and its place in user defaults, resolves places
 * through a reverse geocoder and forwards city searches to a NominatimClient. The fixture wires a
 * scripted location manager, a scripted geocoder, an in-memory defaults store, a log sink and one
 * manual executor that fills both executor roles. Tests drive the manager by hand with
 * changeStatus, deliver and failFix, then run the executor until it is idle so that waiting tasks
 * can continue. Answers to currentCoordinates are collected in arrival order, together with the
 * number of the caller that asked.
 */
#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "core/LocationService.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/ScriptedGeocoder.h"
#include "support/ScriptedLocationManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace zelmor {
namespace {

using Status = LocationAuthorizationStatus;

// Holds every reverse geocoding until the test answers it.
class PendingGeocoder final : public ReverseGeocoder {
public:
    // Records the call, then parks a completion in pending and suspends until the test resolves
    // it, so a resolution can be left unfinished while other steps run.
    Task<std::vector<Placemark>> reverseGeocode(double latitude, double longitude) override
    {
        calls.push_back({latitude, longitude});
        const auto hold = [this](Completion<std::vector<Placemark>> completion) {
            pending.push_back(std::move(completion));
        };
        co_return co_await suspendUntil<std::vector<Placemark>>(hold);
    }

    std::vector<Coordinates> calls;
    std::vector<Completion<std::vector<Placemark>>> pending;
};

class NoNetwork final : public HttpTransport {
public:
    // Every send fails as if there were no network. The co_return after the throw makes the body a
    // coroutine, so the error is raised inside the coroutine and goes to the task's promise
    // instead of leaving the call directly.
    Task<HttpResponse> send(HttpRequest) override
    {
        throw HttpTransportError(HttpTransportError::Kind::cannotConnect, "offline");
        co_return HttpResponse{};
    }
};

// Answers every request with the scripted response and remembers the requests.
class ScriptedTransport final : public HttpTransport {
public:
    // Records each request and returns the one scripted response.
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        co_return response;
    }

    HttpResponse response{200, {}, "[]"};
    std::vector<HttpRequest> requests;
};

// A zone that is surely not the system's, so falling back to the system's zone shows.
TimeZone zoneOtherThanSystem()
{
    // If the system itself is on Tokyo, Lima is used instead, so the result never equals
    // TimeZone::current().
    const auto tokyo = TimeZone::named("Asia/Tokyo").value();
    return TimeZone::current() == tokyo ? TimeZone::named("America/Lima").value() : tokyo;
}

class LocationServiceTest : public ::testing::Test {
protected:
    void SetUp() override { AppLog::setSink(log); }
    void TearDown() override { AppLog::setSink(nullptr); }

    std::shared_ptr<LocationService> makeService() { return makeService(geocoder); }

    // The service takes ownership of the manager; the raw pointer kept here is valid only while
    // that service lives. Both executor arguments are the same manual executor, so one
    // runUntilIdle drives all of the service's work.
    std::shared_ptr<LocationService> makeService(std::shared_ptr<ReverseGeocoder> reverseGeocoder)
    {
        auto owned = std::make_unique<ScriptedLocationManager>();
        manager = owned.get();
        return LocationService::create(std::move(owned), std::move(reverseGeocoder),
                                       std::make_shared<NominatimClient>(searchTransport, executor,
                                                                         "https://geo.test"),
                                       defaults, executor, executor);
    }

    // `caller` tells the callers apart in `answerOrder`.
    std::vector<CoordinatesResult>* askForPosition(LocationService& service, int caller = 0)
    {
        // The spawned task keeps running after this returns, and it writes into answers once
        // currentCoordinates answers.
        spawn(executor, recordAnswer(&service, caller, this));
        return &answers;
    }

    static Task<> recordAnswer(LocationService* service, int caller, LocationServiceTest* test)
    {
        const CoordinatesResult answer = co_await service->currentCoordinates();
        test->answers.push_back(answer);
        test->answerOrder.push_back(caller);
    }

    // Runs resolvePlace to its end; the error text when it threw.
    std::optional<std::string> resolve(LocationService& service, double latitude, double longitude)
    {
        // With a geocoder that answers at once, running until idle finishes the task; result()
        // rethrows the task's error, whose text is then returned.
        auto handle = spawn(executor, service.resolvePlace(latitude, longitude));
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        try {
            handle.result();
        } catch (const std::exception& error) {
            return error.what();
        }
        return std::nullopt;
    }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<ScriptedGeocoder> geocoder = std::make_shared<ScriptedGeocoder>();
    std::shared_ptr<HttpTransport> searchTransport = std::make_shared<NoNetwork>();
    // Set by each makeService call, so it always points at the manager of the most recent service.
    ScriptedLocationManager* manager = nullptr;
    // Answers in arrival order; answerOrder holds the caller number for each one.
    std::vector<CoordinatesResult> answers;
    std::vector<int> answerOrder;
};

TEST_F(LocationServiceTest, BecomesTheDelegateAtKilometreAccuracy)
{
    auto service = makeService();
    // The manager holds its delegate weakly, and 1000 is the accuracy requested before any request
    // is sent.
    EXPECT_EQ(manager->delegate.lock(), std::static_pointer_cast<LocationManagerDelegate>(service));
    EXPECT_EQ(manager->desiredAccuracy, 1000);
    EXPECT_EQ(service->timeZone(), TimeZone::current());
    EXPECT_FALSE(service->cachedCoordinates());
}

TEST_F(LocationServiceTest, WaitingCallersShareOnePermissionAndOneLocationRequestAndGetTheFixInOrder)
{
    auto service = makeService();
    // Three callers ask before permission is known: one authorization request goes out, and no
    // location request is sent until the status allows one.
    for (int caller = 1; caller <= 3; ++caller)
        askForPosition(*service, caller);
    executor.runUntilIdle();
    EXPECT_EQ(manager->authorizationRequests, 1);
    EXPECT_EQ(manager->locationRequests, 0);
    EXPECT_TRUE(answers.empty());

    manager->changeStatus(Status::authorizedAlways);
    executor.runUntilIdle();
    EXPECT_EQ(manager->locationRequests, 1);
    EXPECT_TRUE(answers.empty());

    // The update carries two fixes and the later one, 21.4225/39.8262, is the answer, so the last
    // fix in an update wins.
    manager->deliver({{10, 20}, {21.4225, 39.8262}});
    executor.runUntilIdle();
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& answer : answers)
        EXPECT_EQ(answer, CoordinatesResult(Coordinates{21.4225, 39.8262}));
    // Callers are answered in the order in which they asked.
    EXPECT_EQ(answerOrder, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(defaults.doubleValue("cached_lat"), 21.4225);
    EXPECT_EQ(defaults.doubleValue("cached_lon"), 39.8262);
    EXPECT_EQ(service->cachedCoordinates(), (Coordinates{21.4225, 39.8262}));
    // The fix also starts a place resolution of its own.
    ASSERT_EQ(geocoder->calls.size(), 1u);
    EXPECT_EQ(geocoder->calls[0], (Coordinates{21.4225, 39.8262}));
    EXPECT_EQ(service->cityName(), "Paris, Île-de-France");
}

TEST_F(LocationServiceTest, RefusalAnswersEveryWaitingCallerAndLaterCallersAtOnce)
{
    const struct {
        Status status;
        LocationError error;
    } cases[] = {{Status::denied, LocationError::denied}, {Status::restricted, LocationError::restricted}};
    // Each row starts from a fresh service and manager, with the answers cleared.
    for (const auto& c : cases) {
        answers.clear();
        auto service = makeService();
        askForPosition(*service);
        askForPosition(*service);
        executor.runUntilIdle();
        manager->changeStatus(c.status);
        executor.runUntilIdle();
        EXPECT_EQ(answers, (std::vector<CoordinatesResult>{c.error, c.error}));

        // Once permission is refused, a later caller gets the same error at once and authorization
        // is not asked again.
        askForPosition(*service);
        executor.runUntilIdle();
        EXPECT_EQ(answers.size(), 3u);
        EXPECT_EQ(answers.back(), CoordinatesResult(c.error));
        EXPECT_EQ(manager->authorizationRequests, 1);
        EXPECT_EQ(manager->locationRequests, 0);
    }
}

TEST_F(LocationServiceTest, StatusesThatAllowNoFixAnswerAtOnceWithoutARequest)
{
    const struct {
        Status status;
        LocationError error;
    } cases[] = {
        {Status::restricted, LocationError::restricted},
        {Status::denied, LocationError::denied},
        {Status::authorizedWhenInUse, LocationError::unavailable},
    };
    for (const auto& c : cases) {
        answers.clear();
        auto service = makeService();
        // The status is set directly before anyone asks. Even a known last location is not used
        // under these statuses, and authorizedWhenInUse answers unavailable.
        manager->status = c.status;
        manager->lastLocation = LocationFix{1, 2};
        askForPosition(*service);
        executor.runUntilIdle();
        EXPECT_EQ(answers, std::vector<CoordinatesResult>{c.error}) << int(c.status);
        EXPECT_EQ(manager->authorizationRequests + manager->locationRequests, 0);
        // No fix was handed out, so nothing is cached.
        EXPECT_FALSE(defaults.hasValue("cached_lat"));
    }
}

TEST_F(LocationServiceTest, KnownLocationIsReturnedAtOnceCachedAndResolved)
{
    auto service = makeService();
    // With permission and a last location already present, the caller is answered from it without
    // a location request, and the fix is cached and resolved to a place just like a delivered one.
    manager->status = Status::authorizedAlways;
    manager->lastLocation = LocationFix{48.8566, 2.3522};
    askForPosition(*service);
    executor.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<CoordinatesResult>{Coordinates{48.8566, 2.3522}}));
    EXPECT_EQ(manager->locationRequests, 0);
    EXPECT_EQ(defaults.doubleValue("cached_lat"), 48.8566);
    EXPECT_EQ(defaults.doubleValue("cached_lon"), 2.3522);
    EXPECT_EQ(geocoder->calls.size(), 1u);
    EXPECT_EQ(defaults.stringValue("cached_city"), "Paris, Île-de-France");
}

TEST_F(LocationServiceTest, FailedFixIsLoggedAnswersUnavailableAndTheNextCallerAsksAgain)
{
    auto service = makeService();
    manager->status = Status::authorizedAlways;
    askForPosition(*service);
    executor.runUntilIdle();
    EXPECT_EQ(manager->locationRequests, 1);

    // failFix logs at once, before the executor runs; the waiting callers are answered only once
    // it does.
    manager->failFix("no position within the time-out");
    ASSERT_EQ(log->entries().size(), 1u);  // logged before anybody is answered
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(log->entries()[0], (LogEntry{"com.zelmor.prayer", "location", LogLevel::error,
                                           "Location update failed: no position within the time-out"}));
    executor.runUntilIdle();
    EXPECT_EQ(answers, std::vector<CoordinatesResult>{LocationError::unavailable});

    // The failure leaves nothing behind, so the next caller triggers a new location request.
    askForPosition(*service);
    executor.runUntilIdle();
    EXPECT_EQ(manager->locationRequests, 2);
}

TEST_F(LocationServiceTest, EmptyUpdateAnswersNobody)
{
    auto service = makeService();
    manager->status = Status::authorizedAlways;
    askForPosition(*service);
    executor.runUntilIdle();
    // An update with no fixes answers nobody, and the caller keeps waiting for the next update.
    manager->deliver({});
    executor.runUntilIdle();
    EXPECT_TRUE(answers.empty());
    manager->deliver({{1, 2}});
    executor.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<CoordinatesResult>{Coordinates{1, 2}}));
}

// "When in use" allows no fix here, so callers waiting for the user's answer must not hang.
TEST_F(LocationServiceTest, PermissionChangeToAnUnusableStatusEndsTheWait)
{
    auto service = makeService();
    askForPosition(*service);
    executor.runUntilIdle();
    // notDetermined keeps the callers waiting; only a settled status ends the wait.
    manager->changeStatus(Status::notDetermined);  // the user has not answered yet
    executor.runUntilIdle();
    EXPECT_TRUE(answers.empty());
    manager->changeStatus(Status::authorizedWhenInUse);
    executor.runUntilIdle();
    EXPECT_EQ(answers, std::vector<CoordinatesResult>{LocationError::unavailable});
    EXPECT_EQ(manager->locationRequests, 0);
}

TEST_F(LocationServiceTest, AuthorizationChangeWithNobodyWaitingSendsNoRequest)
{
    auto service = makeService();
    // A status that allows a fix sends a location request only when some caller is waiting.
    manager->changeStatus(Status::authorizedAlways);
    executor.runUntilIdle();
    EXPECT_EQ(manager->locationRequests, 0);
}

TEST_F(LocationServiceTest, CallbacksAfterTheServiceIsGoneDoNothing)
{
    auto service = makeService();
    manager->status = Status::authorizedAlways;
    askForPosition(*service);
    executor.runUntilIdle();
    // A copy of the weak delegate pointer; dropping the last strong reference to the service makes
    // it expire.
    auto delegate = manager->delegate;
    service.reset();
    EXPECT_TRUE(delegate.expired());
    // Running the executor after the service is gone must answer nobody.
    executor.runUntilIdle();
    EXPECT_TRUE(answers.empty());
}

TEST_F(LocationServiceTest, CachedLocationIsLoadedOnlyWhenAPositionWasStored)
{
    // A missing coordinate reads as 0. The stored position counts unless it is exactly 0/0 or out
    // of range (latitude beyond ±90, longitude beyond ±180). When it does not count, the stored
    // city, country code and zone are ignored as well.
    const struct {
        const char* name;
        std::optional<double> latitude;
        std::optional<double> longitude;
        bool loads;
    } cases[] = {
        {"absent", std::nullopt, std::nullopt, false},
        {"both zero", 0.0, 0.0, false},
        {"latitude zero", 0.0, 10.0, true},
        {"longitude absent", 21.5, std::nullopt, true},
        {"latitude out of range", 400.0, 10.0, false},
        {"longitude out of range", 10.0, -181.0, false},
    };
    for (const auto& c : cases) {
        // Assigning a fresh store resets every key, so no row inherits the previous row's
        // coordinates.
        defaults = InMemoryUserDefaults({{"cached_city", std::string("Mecca")},
                                         {"cached_country_code", std::string("SA")},
                                         {"cached_tz", std::string("Asia/Riyadh")}});
        if (c.latitude)
            defaults.setDouble("cached_lat", *c.latitude);
        if (c.longitude)
            defaults.setDouble("cached_lon", *c.longitude);
        auto service = makeService();
        if (c.loads) {
            EXPECT_EQ(service->cachedCoordinates(), (Coordinates{c.latitude.value_or(0), c.longitude.value_or(0)}))
                << c.name;
            EXPECT_EQ(service->cityName(), "Mecca") << c.name;
            EXPECT_EQ(service->countryCode(), "SA") << c.name;
            EXPECT_EQ(service->timeZone().identifier(), "Asia/Riyadh") << c.name;
        } else {
            EXPECT_FALSE(service->cachedCoordinates()) << c.name;
            EXPECT_FALSE(service->cityName()) << c.name;
            EXPECT_FALSE(service->countryCode()) << c.name;
            EXPECT_EQ(service->timeZone(), TimeZone::current()) << c.name;
        }
    }
}

TEST_F(LocationServiceTest, StoredZoneThatIsNoZoneLeavesTheSystemZone)
{
    defaults.setDouble("cached_lat", 48.85);
    defaults.setDouble("cached_lon", 2.35);
    // An unknown zone name falls back to the system zone while the coordinates still load; no city
    // was stored here, so cityName is empty.
    defaults.setString("cached_tz", "Mars/Olympus_Mons");
    auto service = makeService();
    EXPECT_TRUE(service->cachedCoordinates());
    EXPECT_EQ(service->timeZone(), TimeZone::current());
    EXPECT_FALSE(service->cityName());
}

TEST_F(LocationServiceTest, NearbyPlaceIsReusedForHalfAnHourOnTheRealClock)
{
    auto service = makeService();
    // The first resolution geocodes; 600 s later, a point about 0.0004° of latitude away reuses
    // that place.
    EXPECT_FALSE(resolve(*service, 48.8566, 2.3522));
    executor.advance(600);
    resolve(*service, 48.8570, 2.3519);
    EXPECT_EQ(geocoder->calls.size(), 1u);

    // This point lies beyond the reuse distance, so the geocoder is asked again.
    resolve(*service, 48.8600, 2.3522);  // 0.0034 degrees away
    EXPECT_EQ(geocoder->calls.size(), 2u);

    // The half hour counts from the latest geocoding: 1799 s after it the place is still reused,
    // and at 1800 s it is geocoded again.
    executor.advance(1799);
    resolve(*service, 48.8600, 2.3522);
    EXPECT_EQ(geocoder->calls.size(), 2u);
    executor.advance(1);
    resolve(*service, 48.8600, 2.3522);
    EXPECT_EQ(geocoder->calls.size(), 3u);
}

TEST_F(LocationServiceTest, PlaceWithoutALabelIsNotReused)
{
    // A placemark with neither a locality nor an administrative area gives no label, and such a
    // place is geocoded again rather than reused.
    geocoder->outcomes = {std::vector<Placemark>{{std::nullopt, std::nullopt, "FR", "Europe/Paris"}}};
    auto service = makeService();
    resolve(*service, 48.8566, 2.3522);
    resolve(*service, 48.8566, 2.3522);
    EXPECT_EQ(geocoder->calls.size(), 2u);
}

TEST_F(LocationServiceTest, PlaceLabelJoinsLocalityAndAdministrativeArea)
{
    // Empty parts count as missing: the locality and area are joined with ", ", or one of them
    // stands alone, or there is no label at all.
    const struct {
        std::optional<std::string> locality;
        std::optional<std::string> administrativeArea;
        std::optional<std::string> label;
    } cases[] = {
        {"Paris", "Île-de-France", "Paris, Île-de-France"},
        {"", "Île-de-France", "Île-de-France"},
        {"Paris", std::nullopt, "Paris"},
        {"Paris", "", "Paris"},
        {std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The stored city is set before each row, so when there is no label the key is seen to be
        // removed rather than an old value kept.
        defaults.setString("cached_city", "Somewhere earlier");
        geocoder->outcomes = {std::vector<Placemark>{{c.locality, c.administrativeArea, "FR", "Europe/Paris"}}};
        auto service = makeService();
        EXPECT_FALSE(resolve(*service, 48.8566, 2.3522));
        EXPECT_EQ(service->cityName(), c.label);
        EXPECT_EQ(defaults.stringValue("cached_city"), c.label);
    }
}

TEST_F(LocationServiceTest, PlaceFieldsAndKeysFollowTheFirstPlacemark)
{
    const TimeZone other = zoneOtherThanSystem();
    // Only the first placemark of an answer is used. Each resolution below takes the next scripted
    // answer, and the points are far apart, so none of them is reused.
    geocoder->outcomes = {
        std::vector<Placemark>{{"Medina", "Al Madinah Province", "SA", other.identifier()}, {"Elsewhere", {}, {}, {}}},
        std::vector<Placemark>{{"Nowhere", std::nullopt, std::nullopt, std::nullopt}},
        std::vector<Placemark>{{"Atlantis", std::nullopt, "XA", "Atlantis/Capital"}},
    };
    auto service = makeService();
    resolve(*service, 24.47, 39.61);
    EXPECT_EQ(service->cityName(), "Medina, Al Madinah Province");
    EXPECT_EQ(service->countryCode(), "SA");
    EXPECT_EQ(service->timeZone(), other);
    EXPECT_EQ(defaults.stringValue("cached_country_code"), "SA");
    EXPECT_EQ(defaults.stringValue("cached_tz"), other.identifier());

    // No zone and no country: the system's zone, the country key removed.
    resolve(*service, 0.5, 0.5);
    EXPECT_FALSE(service->countryCode());
    EXPECT_FALSE(defaults.hasValue("cached_country_code"));
    EXPECT_EQ(service->timeZone(), TimeZone::current());
    // Even the fallback zone is written to cached_tz.
    EXPECT_EQ(defaults.stringValue("cached_tz"), TimeZone::current().identifier());

    // A zone name that is no zone counts as none.
    resolve(*service, 10, 10);
    EXPECT_EQ(service->countryCode(), "XA");
    // The country code still comes through when the zone is unknown.
    EXPECT_EQ(service->timeZone(), TimeZone::current());
}

TEST_F(LocationServiceTest, ResolvingAPlaceLeavesTheCachedFixAlone)
{
    defaults.setDouble("cached_lat", 21.4225);
    defaults.setDouble("cached_lon", 39.8262);
    auto service = makeService();
    // Resolution updates the place but never the stored fix.
    resolve(*service, 48.8566, 2.3522);
    EXPECT_EQ(service->cachedCoordinates(), (Coordinates{21.4225, 39.8262}));
    EXPECT_EQ(defaults.doubleValue("cached_lat"), 21.4225);
    EXPECT_EQ(defaults.doubleValue("cached_lon"), 39.8262);
    EXPECT_EQ(service->cityName(), "Paris, Île-de-France");
}

TEST_F(LocationServiceTest, GeocoderFailureIsThrownAndChangesNothing)
{
    const TimeZone other = zoneOtherThanSystem();
    defaults = InMemoryUserDefaults({{"cached_lat", 1.0},
                                     {"cached_lon", 2.0},
                                     {"cached_city", std::string("Old Town")},
                                     {"cached_country_code", std::string("OT")},
                                     {"cached_tz", other.identifier()}});
    // The geocoder throws with this message, which resolve returns.
    geocoder->outcomes = {std::string("service down")};
    auto service = makeService();
    const auto storedBefore = defaults.values();
    EXPECT_EQ(resolve(*service, 48.8566, 2.3522), "service down");
    // Every stored key keeps its value, and the service keeps the place it loaded at start.
    EXPECT_EQ(defaults.values(), storedBefore);
    EXPECT_EQ(service->cityName(), "Old Town");
    EXPECT_EQ(service->countryCode(), "OT");
    EXPECT_EQ(service->timeZone(), other);
}

TEST_F(LocationServiceTest, AnswerWithoutPlacemarkChangesNothingAndIsNotReused)
{
    defaults = InMemoryUserDefaults({{"cached_lat", 1.0}, {"cached_lon", 2.0}, {"cached_city", std::string("Old")}});
    // An empty placemark list is not an error: nothing is thrown, nothing changes, and the place
    // is not reused.
    geocoder->outcomes = {std::vector<Placemark>{}};
    auto service = makeService();
    EXPECT_FALSE(resolve(*service, 48.8566, 2.3522));
    EXPECT_EQ(service->cityName(), "Old");
    EXPECT_EQ(defaults.stringValue("cached_city"), "Old");
    resolve(*service, 48.8566, 2.3522);
    EXPECT_EQ(geocoder->calls.size(), 2u);
}

TEST_F(LocationServiceTest, FailedResolutionAfterAFixDoesNotDisturbTheCallers)
{
    geocoder->outcomes = {std::string("service down")};
    auto service = makeService();
    manager->status = Status::authorizedAlways;
    askForPosition(*service);
    executor.runUntilIdle();
    // The caller gets the fix even though the geocoding that follows it throws; the error does not
    // reach the caller, and no city is set.
    manager->deliver({{3, 4}});
    executor.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<CoordinatesResult>{Coordinates{3, 4}}));
    EXPECT_EQ(geocoder->calls.size(), 1u);
    EXPECT_FALSE(service->cityName());
}

TEST_F(LocationServiceTest, FixReachesTheCallersWhileItsPlaceIsStillBeingResolved)
{
    auto pending = std::make_shared<PendingGeocoder>();
    auto service = makeService(pending);
    manager->status = Status::authorizedAlways;
    askForPosition(*service);
    executor.runUntilIdle();
    manager->deliver({{21.4225, 39.8262}});
    executor.runUntilIdle();
    EXPECT_EQ(answers, (std::vector<CoordinatesResult>{Coordinates{21.4225, 39.8262}}));
    // The fix has been answered while its geocoding is still parked in pending.
    ASSERT_EQ(pending->pending.size(), 1u);
    EXPECT_FALSE(service->cityName());

    // Finishing the geocoding later updates both the service's city and the stored one.
    pending->pending[0].resolve({{"Mecca", "Makkah Province", "SA", "Asia/Riyadh"}});
    executor.runUntilIdle();
    EXPECT_EQ(service->cityName(), "Mecca, Makkah Province");
    EXPECT_EQ(defaults.stringValue("cached_city"), "Mecca, Makkah Province");
}

// Nothing marks a resolution as under way, so a second one for the same place asks again; the
// answer that arrives last is the one that stays.
TEST_F(LocationServiceTest, OverlappingResolutionsOfOnePlaceKeepTheLaterAnswer)
{
    auto pending = std::make_shared<PendingGeocoder>();
    auto service = makeService(pending);
    auto first = spawn(executor, service->resolvePlace(48.8566, 2.3522));
    auto second = spawn(executor, service->resolvePlace(48.8566, 2.3522));
    executor.runUntilIdle();
    // Both resolutions of the same point reach the geocoder.
    ASSERT_EQ(pending->pending.size(), 2u);

    // The second request is answered first and the first one last; the answer that arrives last is
    // kept, whatever order the requests were made in.
    pending->pending[1].resolve({{"Paris", "Île-de-France", "FR", "Europe/Paris"}});
    executor.runUntilIdle();
    EXPECT_EQ(service->cityName(), "Paris, Île-de-France");
    pending->pending[0].resolve({{"Lutetia", std::nullopt, "FR", "Europe/Paris"}});
    executor.runUntilIdle();
    EXPECT_TRUE(first.isDone());
    EXPECT_TRUE(second.isDone());
    EXPECT_EQ(service->cityName(), "Lutetia");
    EXPECT_EQ(defaults.stringValue("cached_city"), "Lutetia");
}

// The view model and the city search window reach the search through the service.
TEST_F(LocationServiceTest, CitySearchGoesToTheGeocodingServiceAsTyped)
{
    auto transport = std::make_shared<ScriptedTransport>();
    transport->response.body =
        R"([{"lat":"24.4686","lon":"39.6142","display_name":"Medina","address":{"city":"Medina",)"
        R"("state":"Al Madinah Province","country":"Saudi Arabia","country_code":"sa"}}])";
    searchTransport = transport;
    // The service is called through the LocationProviding interface.
    std::shared_ptr<LocationProviding> service = makeService();
    auto search = spawn(executor, service->searchCities("Medina ", "SA"));
    executor.runUntilIdle();
    ASSERT_TRUE(search.isDone());
    const auto results = search.result();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].label, "Medina, Al Madinah Province, Saudi Arabia");
    EXPECT_EQ(results[0].coordinates, (Coordinates{24.4686, 39.6142}));
    EXPECT_EQ(results[0].countryCode, "SA");
    ASSERT_EQ(transport->requests.size(), 1u);
    // The trailing space in the query is sent as %20 rather than trimmed, and the country code is
    // lowercased.
    EXPECT_EQ(transport->requests[0].url, "https://geo.test/search?q=Medina%20&format=jsonv2&addressdetails=1"
                                          "&limit=8&featuretype=city&countrycodes=sa");
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(LocationServiceTest, FailedCitySearchIsLoggedAndFindsNothing)
{
    auto service = makeService();
    // The fixture's transport fails every send with "offline", which becomes the single logged
    // error.
    auto search = spawn(executor, service->searchCities("Medina", std::nullopt));
    executor.runUntilIdle();
    ASSERT_TRUE(search.isDone());
    EXPECT_TRUE(search.result().empty());
    EXPECT_EQ(log->entries(), (std::vector<LogEntry>{{"com.zelmor.prayer", "location", LogLevel::error,
                                                      "Nominatim search failed: offline"}}));
}

}  // namespace
}  // namespace zelmor
