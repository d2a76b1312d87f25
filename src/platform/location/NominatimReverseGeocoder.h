#pragma once

#include "platform/location/NominatimClient.h"
#include "platform/location/ReverseGeocoder.h"
#include "platform/timezones/PlaceTimeZones.h"

#include <memory>

namespace zelmor {

// Reverse geocoding by the public geocoding service ("/reverse" with address details). The
// service knows no time zones, so the zone comes from the position (PlaceTimeZones).
class NominatimReverseGeocoder final : public ReverseGeocoder {
public:
    NominatimReverseGeocoder(std::shared_ptr<NominatimClient> client, std::shared_ptr<const PlaceTimeZones> zones);

    // Coordinates that are not finite or out of range throw GeocodingError without a request.
    Task<std::vector<Placemark>> reverseGeocode(double latitude, double longitude) override;

private:
    static Task<std::vector<Placemark>> run(std::shared_ptr<NominatimClient> client,
                                            std::shared_ptr<const PlaceTimeZones> zones, double latitude,
                                            double longitude);

    std::shared_ptr<NominatimClient> client_;
    std::shared_ptr<const PlaceTimeZones> zones_;
};

}  // namespace zelmor
