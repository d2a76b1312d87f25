#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace zelmor {

// Reading the members of the geocoding service's JSON answers.

// The string member `name` of `object`. Absent and null both mean absent; any other kind than a
// string makes the answer unusable: throws GeocodingError naming the member.
std::optional<std::string> optionalStringMember(const nlohmann::json& object, const char* name);

}  // namespace zelmor
