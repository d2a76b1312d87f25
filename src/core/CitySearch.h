#pragma once

#include "async/Task.h"
#include "core/LocationResult.h"
#include "platform/location/NominatimClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// Up to eight cities matching `query` (sent as written), from the public geocoding service,
// restricted to one country when a code is given. A failed transfer or an answer that is not
// the documented list of hits is logged and gives an empty list; hits whose coordinates are
// not numbers within range are left out. Never throws.
Task<std::vector<LocationResult>> searchCities(std::shared_ptr<NominatimClient> client, std::string query,
                                               std::optional<std::string> countryCode);

}  // namespace zelmor
