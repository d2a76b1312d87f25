/*
 * Serves positions and place names. currentCoordinates answers at once from a fix the manager
 * already holds under 'always' permission. Otherwise it parks callers as waiters behind one
 * authorization or location request, whose answer comes through the delegate callbacks; those are
 * posted to the executor before any state changes. Each fix is stored in the defaults and starts a
 * background reverse geocode whose placemark sets and stores the city, country code and time zone.
 * Coroutines hold the service only weakly, so a destroyed service ends them with unavailable or
 * with no change.
 */
#include "async/Completion.h"
#include "async/TaskHandle.h"
#include "async/WithOwner.h"
#include "core/LocationService.h"

#include "core/AppLog.h"
#include "core/CitySearch.h"

#include <cmath>
#include <stdexcept>

namespace zelmor {

namespace {

// How close two coordinates must be, in degrees each, for a resolved place to be reused.
constexpr double geocodeReuseDistance = 0.001;

// Both bounds are inclusive; a NaN fails both comparisons, so a stored NaN counts as no position.
bool isPosition(double latitude, double longitude)
{
    return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

// Locality and administrative area, each when present and not empty, joined by ", ".
std::optional<std::string> placeLabel(const Placemark& placemark)
{
    // Example: locality "Lyon" and area "Rhône" give "Lyon, Rhône"; with only the area it is
    // "Rhône"; with neither, or both empty, the result is none rather than an empty label.
    std::string label;
    for (const auto& part : {placemark.locality, placemark.administrativeArea}) {
        if (!part || part->empty())
            continue;
        if (!label.empty())
            label += ", ";
        label += *part;
    }
    if (label.empty())
        return std::nullopt;
    return label;
}

}  // namespace

std::shared_ptr<LocationService> LocationService::create(std::unique_ptr<LocationManager> manager,
                                                         std::shared_ptr<ReverseGeocoder> geocoder,
                                                         std::shared_ptr<NominatimClient> searchClient,
                                                         UserDefaults& defaults, Executor& executor,
                                                         const WallClock& wallClock)
{
    // Made with new because the constructor is private. It must be owned by a shared pointer
    // before it becomes the delegate, since every callback and task reaches it through
    // weak_from_this, which stays empty until then.
    std::shared_ptr<LocationService> service(new LocationService(std::move(manager), std::move(geocoder),
                                                                 std::move(searchClient), defaults, executor,
                                                                 wallClock));
    service->manager_->setDelegate(service);
    service->manager_->setDesiredAccuracy(desiredAccuracyMetres);
    service->loadCachedLocation();
    return service;
}

LocationService::LocationService(std::unique_ptr<LocationManager> manager, std::shared_ptr<ReverseGeocoder> geocoder,
                                 std::shared_ptr<NominatimClient> searchClient, UserDefaults& defaults,
                                 Executor& executor, const WallClock& wallClock)
    : manager_(std::move(manager)), geocoder_(std::move(geocoder)), searchClient_(std::move(searchClient)),
      defaults_(defaults), executor_(executor), wallClock_(wallClock), timeZone_(TimeZone::current())
{
    // A null collaborator throws here, before create can register the delegate. Until then the
    // time zone is the system's current zone.
    if (!manager_ || !geocoder_ || !searchClient_)
        throw std::invalid_argument("LocationService needs a location manager, a geocoder and a search client");
}

// Both at 0 means nothing was ever stored, so not even the place is taken then. A stored
// position out of range is no position either.
void LocationService::loadCachedLocation()
{
    const double latitude = defaults_.doubleValue(cachedLatitudeKey).value_or(0);
    const double longitude = defaults_.doubleValue(cachedLongitudeKey).value_or(0);
    if ((latitude == 0 && longitude == 0) || !isPosition(latitude, longitude))
        return;
    cachedCoordinates_ = Coordinates{latitude, longitude};
    cityName_ = defaults_.stringValue(cachedCityKey);
    countryCode_ = defaults_.stringValue(cachedCountryCodeKey);
    if (const auto identifier = defaults_.stringValue(cachedTimeZoneKey))
        if (auto zone = TimeZone::named(*identifier))
            timeZone_ = std::move(*zone);
}

Task<CoordinatesResult> LocationService::currentCoordinates()
{
    return coordinatesTask(weak_from_this());
}

Task<CoordinatesResult> LocationService::coordinatesTask(std::weak_ptr<LocationService> weakSelf)
{
    Request request = Request::location;
    {
        // The strong reference lives only inside this block, so it is released before the
        // coroutine suspends.
        const auto self = weakSelf.lock();
        if (!self)
            co_return LocationError::unavailable;
        switch (self->manager_->authorizationStatus()) {
        case LocationAuthorizationStatus::notDetermined:
            request = Request::authorization;
            break;
        case LocationAuthorizationStatus::restricted:
            co_return LocationError::restricted;
        case LocationAuthorizationStatus::denied:
            co_return LocationError::denied;
        case LocationAuthorizationStatus::authorizedAlways:
            // A fix the manager already holds answers at once and is cached and geocoded like a
            // new one; without one this falls through to a fresh location request.
            if (const auto fix = self->manager_->location()) {
                self->cacheFix(fix->latitude, fix->longitude);
                co_return Coordinates{fix->latitude, fix->longitude};
            }
            break;
        default:
            co_return LocationError::unavailable;
        }
    }
    // The service is not held while the caller waits.
    co_return co_await suspendUntil<CoordinatesResult>([weakSelf, request](Waiter waiter) {
        // If the service is gone when the wait starts, the waiter is answered at once so the
        // caller never hangs.
        if (const auto self = weakSelf.lock())
            self->enqueueLocationRequest(std::move(waiter), request);
        else
            waiter.resolve(LocationError::unavailable);
    });
}

// Only the first waiter sends a request; the others wait for its answer.
void LocationService::enqueueLocationRequest(Waiter waiter, Request request)
{
    // Checked before the push, so a non-empty list means a request is out. Example: three calls in
    // a row send one requestLocation, and all three get the same fix.
    const bool requestIsOut = !continuations_.empty();
    continuations_.push_back(std::move(waiter));
    if (requestIsOut)
        return;
    if (request == Request::authorization)
        manager_->requestWhenInUseAuthorization();
    else
        manager_->requestLocation();
}

void LocationService::answerWaiters(const CoordinatesResult& result)
{
    // The list is emptied before any waiter is resolved, so a waiter that asks again starts a new
    // list and a new request.
    for (auto& waiter : std::exchange(continuations_, {}))
        waiter.resolve(result);
}

void LocationService::cacheFix(double latitude, double longitude)
{
    // Only coordinates are stored here. applyPlacemark writes the place keys later, and a failed
    // geocode leaves the old place beside the new fix.
    cachedCoordinates_ = Coordinates{latitude, longitude};
    defaults_.setDouble(cachedLatitudeKey, latitude);
    defaults_.setDouble(cachedLongitudeKey, longitude);
    spawn(executor_, resolvePlaceIgnoringErrors(weak_from_this(), latitude, longitude));
}

void LocationService::locationManagerDidUpdateLocations(std::vector<LocationFix> locations)
{
    if (locations.empty())
        return;
    // Only the last fix of the batch is used, and the work is skipped if the service is gone by
    // the time it runs.
    executor_.post([weakSelf = weak_from_this(), fix = locations.back()] {
        withOwner(weakSelf, [&](LocationService& self) {
            self.cacheFix(fix.latitude, fix.longitude);
            self.answerWaiters(Coordinates{fix.latitude, fix.longitude});
        });
    });
}

void LocationService::locationManagerDidFailWithError(std::string errorDescription)
{
    AppLog::locationUpdateFailed(errorDescription);
    executor_.post([weakSelf = weak_from_this()] {
        withOwner(weakSelf, [](LocationService& self) { self.answerWaiters(LocationError::unavailable); });
    });
}

void LocationService::locationManagerDidChangeAuthorization()
{
    executor_.post([weakSelf = weak_from_this()] { withOwner(weakSelf, &LocationService::authorizationChanged); });
}

// Still undetermined means the user has not answered yet. A status that allows no fix
// (such as "when in use") ends the wait instead of leaving the callers hanging.
void LocationService::authorizationChanged()
{
    switch (manager_->authorizationStatus()) {
    case LocationAuthorizationStatus::notDetermined:
        return;
    case LocationAuthorizationStatus::restricted:
        answerWaiters(LocationError::restricted);
        return;
    case LocationAuthorizationStatus::denied:
        answerWaiters(LocationError::denied);
        return;
    case LocationAuthorizationStatus::authorizedAlways:
        // Permission was just granted while callers still wait, so the location request is sent
        // now; with no waiters nothing is requested.
        if (!continuations_.empty())
            manager_->requestLocation();
        return;
    default:
        answerWaiters(LocationError::unavailable);
        return;
    }
}

Task<void> LocationService::resolvePlace(double latitude, double longitude)
{
    return resolvePlaceTask(weak_from_this(), latitude, longitude);
}

Task<void> LocationService::resolvePlaceTask(std::weak_ptr<LocationService> weakSelf, double latitude,
                                             double longitude)
{
    // None when the service is gone or still knows this place.
    const auto geocoder = withOwner(weakSelf, [&](const LocationService& self) -> std::shared_ptr<ReverseGeocoder> {
        // The reuse test runs before the await. The geocoder is copied out so it stays alive even
        // if the service is destroyed during the lookup.
        return self.canReuseLastGeocode(latitude, longitude) ? nullptr : self.geocoder_;
    }).value_or(nullptr);
    if (!geocoder)
        co_return;
    const std::vector<Placemark> placemarks = co_await geocoder->reverseGeocode(latitude, longitude);
    // An empty answer changes nothing, not even the reuse timestamp; the placemark is applied only
    // if the service still exists after the await.
    if (!placemarks.empty())
        withOwner(weakSelf, [&](LocationService& self) { self.applyPlacemark(placemarks.front(), latitude, longitude); });
}

Task<void> LocationService::resolvePlaceIgnoringErrors(std::weak_ptr<LocationService> weakSelf, double latitude,
                                                       double longitude)
{
    try {
        co_await resolvePlaceTask(std::move(weakSelf), latitude, longitude);
    } catch (const std::exception&) {
        // The fix has been delivered already; the place stays as it was.
    }
}

bool LocationService::canReuseLastGeocode(double latitude, double longitude) const
{
    // Example: a place resolved at (48.8566, 2.3522) at t=1000 is reused for (48.8570, 2.3525) at
    // t=2000, since 0.0004 and 0.0003 are under 0.001 and 1000 s is under 1800 s; at t=2800 it is
    // looked up again.
    return lastGeocode_ && std::abs(lastGeocode_->latitude - latitude) < geocodeReuseDistance &&
           std::abs(lastGeocode_->longitude - longitude) < geocodeReuseDistance &&
           wallClock_.now() - lastGeocode_->instant < geocodeReuseInterval && cityName_;
}

void LocationService::applyPlacemark(const Placemark& placemark, double latitude, double longitude)
{
    // This is recorded even when the placemark gives no label, but reuse also needs a city name,
    // so such a place is looked up again.
    lastGeocode_ = Geocode{latitude, longitude, wallClock_.now()};
    cityName_ = placeLabel(placemark);
    countryCode_ = placemark.isoCountryCode;
    std::optional<TimeZone> zone;
    if (placemark.timeZone)
        zone = TimeZone::named(*placemark.timeZone);
    timeZone_ = zone ? *zone : TimeZone::current();

    // Absent values remove their keys, so a later launch never pairs the new coordinates with an
    // older city or country.
    if (cityName_)
        defaults_.setString(cachedCityKey, *cityName_);
    else
        defaults_.removeValue(cachedCityKey);
    if (countryCode_)
        defaults_.setString(cachedCountryCodeKey, *countryCode_);
    else
        defaults_.removeValue(cachedCountryCodeKey);
    defaults_.setString(cachedTimeZoneKey, timeZone_.identifier());
}

Task<std::vector<LocationResult>> LocationService::searchCities(std::string query,
                                                                std::optional<std::string> countryCode)
{
    return zelmor::searchCities(searchClient_, std::move(query), std::move(countryCode));
}

}  // namespace zelmor
