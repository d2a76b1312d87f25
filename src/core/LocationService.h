#pragma once

#include "async/Completion.h"
#include "async/Executor.h"
#include "core/LocationProviding.h"
#include "platform/location/LocationManager.h"
#include "platform/location/NominatimClient.h"
#include "platform/location/ReverseGeocoder.h"
#include "platform/settings/UserDefaults.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The user's position and place. Asks the location manager for one-shot fixes at kilometre
// accuracy (and for permission the first time), lets any number of callers wait on the one
// request that is out, keeps the last fix and the last place in the user defaults for later
// launches, and names places by reverse geocoding, reusing the last answer for nearby
// coordinates for half an hour. Lives on the main thread.
class LocationService final : public LocationProviding,
                              public LocationManagerDelegate,
                              public std::enable_shared_from_this<LocationService> {
public:
    static constexpr std::string_view cachedLatitudeKey = "cached_lat";
    static constexpr std::string_view cachedLongitudeKey = "cached_lon";
    static constexpr std::string_view cachedCityKey = "cached_city";
    static constexpr std::string_view cachedCountryCodeKey = "cached_country_code";
    static constexpr std::string_view cachedTimeZoneKey = "cached_tz";
    static constexpr double geocodeReuseInterval = 1800;
    static constexpr double desiredAccuracyMetres = 1000;

    // Loads the cached fix and place and becomes the manager's delegate. `searchClient` serves
    // the city search; `wallClock` measures the reuse window in real time.
    static std::shared_ptr<LocationService> create(std::unique_ptr<LocationManager> manager,
                                                   std::shared_ptr<ReverseGeocoder> geocoder,
                                                   std::shared_ptr<NominatimClient> searchClient,
                                                   UserDefaults& defaults, Executor& executor,
                                                   const WallClock& wallClock);

    Task<CoordinatesResult> currentCoordinates() override;
    Task<void> resolvePlace(double latitude, double longitude) override;
    std::optional<Coordinates> cachedCoordinates() const override { return cachedCoordinates_; }
    std::optional<std::string> cityName() const override { return cityName_; }
    std::optional<std::string> countryCode() const override { return countryCode_; }
    TimeZone timeZone() const override { return timeZone_; }
    Task<std::vector<LocationResult>> searchCities(std::string query,
                                                   std::optional<std::string> countryCode) override;

    void locationManagerDidUpdateLocations(std::vector<LocationFix> locations) override;
    void locationManagerDidFailWithError(std::string errorDescription) override;
    void locationManagerDidChangeAuthorization() override;

private:
    using Waiter = Completion<CoordinatesResult>;
    enum class Request { authorization, location };
    struct Geocode {
        double latitude;
        double longitude;
        double instant;  // real time of the answer
    };

    LocationService(std::unique_ptr<LocationManager> manager, std::shared_ptr<ReverseGeocoder> geocoder,
                    std::shared_ptr<NominatimClient> searchClient, UserDefaults& defaults, Executor& executor,
                    const WallClock& wallClock);

    static Task<CoordinatesResult> coordinatesTask(std::weak_ptr<LocationService> weakSelf);
    static Task<void> resolvePlaceTask(std::weak_ptr<LocationService> weakSelf, double latitude, double longitude);
    static Task<void> resolvePlaceIgnoringErrors(std::weak_ptr<LocationService> weakSelf, double latitude,
                                                 double longitude);

    void loadCachedLocation();
    void cacheFix(double latitude, double longitude);
    bool canReuseLastGeocode(double latitude, double longitude) const;
    void applyPlacemark(const Placemark& placemark, double latitude, double longitude);
    void enqueueLocationRequest(Waiter waiter, Request request);
    void answerWaiters(const CoordinatesResult& result);
    void authorizationChanged();

    std::unique_ptr<LocationManager> manager_;
    std::shared_ptr<ReverseGeocoder> geocoder_;
    std::shared_ptr<NominatimClient> searchClient_;
    UserDefaults& defaults_;
    Executor& executor_;
    const WallClock& wallClock_;

    std::vector<Waiter> continuations_;
    std::optional<Coordinates> cachedCoordinates_;
    std::optional<std::string> cityName_;
    std::optional<std::string> countryCode_;
    TimeZone timeZone_;
    std::optional<Geocode> lastGeocode_;
};

}  // namespace zelmor
