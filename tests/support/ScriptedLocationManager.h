/*
 * The overrides only store or count what the code under test asks for, and the getters report
 * `status` and `lastLocation` as the test sets them. changeStatus(), deliver() and failFix() play
 * the system, calling the delegate directly and at once.
 */
#pragma once

#include "platform/location/LocationManager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// Does what the test says and remembers what it was asked.
class ScriptedLocationManager final : public LocationManager {
public:
    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) override { this->delegate = std::move(delegate); }
    void setDesiredAccuracy(double metres) override { desiredAccuracy = metres; }
    LocationAuthorizationStatus authorizationStatus() const override { return status; }
    std::optional<LocationFix> location() const override { return lastLocation; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
    void requestLocation() override { ++locationRequests; }

    // What the system would report, straight to the delegate as the system would.
    void changeStatus(LocationAuthorizationStatus newStatus)
    {
        // Stored first, so an authorizationStatus() call from inside the callback already sees the
        // new value.
        status = newStatus;
        // The locked pointer is used without a check, so setDelegate() must have given a live
        // delegate; the same holds for deliver() and failFix().
        delegate.lock()->locationManagerDidChangeAuthorization();
    }
    void deliver(std::vector<LocationFix> fixes) { delegate.lock()->locationManagerDidUpdateLocations(std::move(fixes)); }
    void failFix(std::string description) { delegate.lock()->locationManagerDidFailWithError(std::move(description)); }

    std::weak_ptr<LocationManagerDelegate> delegate;
    LocationAuthorizationStatus status = LocationAuthorizationStatus::notDetermined;
    std::optional<LocationFix> lastLocation;
    double desiredAccuracy = 0;
    int authorizationRequests = 0;
    int locationRequests = 0;
};

}  // namespace zelmor
