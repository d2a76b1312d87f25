#pragma once

#include "core/Coordinates.h"
#include "platform/location/ReverseGeocoder.h"

#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace zelmor {

// Answers each reverse geocoding with the next scripted outcome; the last one repeats.
class ScriptedGeocoder final : public ReverseGeocoder {
public:
    using Outcome = std::variant<std::vector<Placemark>, std::string>;  // placemarks, or an error text

    Task<std::vector<Placemark>> reverseGeocode(double latitude, double longitude) override
    {
        calls.push_back({latitude, longitude});
        Outcome outcome = outcomes.size() > 1 ? std::move(outcomes.front()) : outcomes.front();
        if (outcomes.size() > 1)
            outcomes.pop_front();
        if (const auto* error = std::get_if<std::string>(&outcome))
            throw GeocodingError(*error);
        co_return std::get<std::vector<Placemark>>(std::move(outcome));
    }

    std::deque<Outcome> outcomes{std::vector<Placemark>{{"Paris", "Île-de-France", "FR", "Europe/Paris"}}};
    std::vector<Coordinates> calls;
};

}  // namespace zelmor
