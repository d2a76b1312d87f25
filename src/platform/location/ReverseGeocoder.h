#pragma once

#include "async/Task.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor {

// What a reverse geocoding knows of a place.
struct Placemark {
    std::optional<std::string> locality;            // city, town or village
    std::optional<std::string> administrativeArea;  // state, province or region
    std::optional<std::string> isoCountryCode;      // upper case, "FR"
    std::optional<std::string> timeZone;            // tz identifier, "Europe/Paris"
    friend bool operator==(const Placemark&, const Placemark&) = default;
};

// The geocoding service answered with something that is not a documented answer.
struct GeocodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Turns a position into the places found there.
class ReverseGeocoder {
public:
    virtual ~ReverseGeocoder() = default;
    // The places at this position, best first; empty when the service knows none. Throws
    // HttpTransportError when no answer came and GeocodingError for an unusable answer.
    virtual Task<std::vector<Placemark>> reverseGeocode(double latitude, double longitude) = 0;
};

}  // namespace zelmor
