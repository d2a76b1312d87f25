#pragma once

#include "async/Task.h"
#include "core/Calendar.h"
#include "core/Coordinates.h"
#include "core/LocationError.h"
#include "core/LocationResult.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelmor {

using CoordinatesResult = std::variant<Coordinates, LocationError>;

// The user's position, the place it lies in, and the city search. Used from the main thread.
class LocationProviding {
public:
    virtual ~LocationProviding() = default;

    // A fix, or why none could be had; never throws.
    virtual Task<CoordinatesResult> currentCoordinates() = 0;
    // Names the place at this position: afterwards cityName(), countryCode() and timeZone()
    // describe it. Throws when the place cannot be looked up; nothing changes then.
    virtual Task<void> resolvePlace(double latitude, double longitude) = 0;

    // The last fix, kept across launches.
    virtual std::optional<Coordinates> cachedCoordinates() const = 0;
    virtual std::optional<std::string> cityName() const = 0;
    virtual std::optional<std::string> countryCode() const = 0;
    virtual TimeZone timeZone() const = 0;

    // Places matching a typed name, in the service's order; empty when none or on any failure.
    virtual Task<std::vector<LocationResult>> searchCities(std::string query,
                                                           std::optional<std::string> countryCode) = 0;
};

}  // namespace zelmor
