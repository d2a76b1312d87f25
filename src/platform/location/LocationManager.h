#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// Whether the application may use the position. The numbers are stable: 0 to 4.
enum class LocationAuthorizationStatus {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

// One position fix in degrees.
struct LocationFix {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const LocationFix&, const LocationFix&) = default;
};

// Told how requests end. Calls come on the main thread, never from within the call that
// caused them.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // Oldest first.
    virtual void locationManagerDidUpdateLocations(std::vector<LocationFix> locations) = 0;
    virtual void locationManagerDidFailWithError(std::string errorDescription) = 0;
    virtual void locationManagerDidChangeAuthorization() = 0;
};

// The system's source of one-shot position fixes. Every requestLocation() ends in exactly one
// update or failure, a fix that takes too long in a failure, so nobody waits forever.
// Used from the main thread only.
class LocationManager {
public:
    virtual ~LocationManager() = default;

    virtual void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) = 0;
    virtual void setDesiredAccuracy(double metres) = 0;
    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
    // The last fix this manager knows of, whatever its age.
    virtual std::optional<LocationFix> location() const = 0;
    // Asks the user for permission when it is not determined yet; the answer comes as an
    // authorization change.
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void requestLocation() = 0;
};

}  // namespace zelmor
