/*
 * Reads an optional string member from a geocoding JSON object, treating missing and null alike
 * and rejecting any other type with GeocodingError.
 */
#include "platform/location/NominatimAnswer.h"

#include "platform/location/ReverseGeocoder.h"

#include <nlohmann/json.hpp>

namespace zelmor {

std::optional<std::string> optionalStringMember(const nlohmann::json& object, const char* name)
{
    const auto member = object.find(name);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw GeocodingError(std::string("address member \"") + name + "\" is not a string");
    return member->get<std::string>();
}

}  // namespace zelmor
