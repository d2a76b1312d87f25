#pragma once

#include "core/Coordinates.h"

#include <optional>
#include <string>

namespace zelmor {

// A place the user can choose.
struct LocationResult {
    std::string id;  // a random UUID made with the result: its identity in lists
    std::string label;
    Coordinates coordinates;
    std::optional<std::string> countryCode;  // ISO, upper case
    friend bool operator==(const LocationResult&, const LocationResult&) = default;
};

}  // namespace zelmor
