#pragma once

#include <string_view>

namespace zelmor {

// Why no position could be had.
enum class LocationError {
    denied,       // the user refused permission
    restricted,   // the system forbids location use
    unavailable,  // anything else: the fix failed, or permission is in an unusable state
};

// "denied", "restricted" or "unavailable".
constexpr std::string_view toString(LocationError error)
{
    switch (error) {
    case LocationError::denied:
        return "denied";
    case LocationError::restricted:
        return "restricted";
    case LocationError::unavailable:
        break;
    }
    return "unavailable";
}

}  // namespace zelmor
