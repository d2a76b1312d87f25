#pragma once

#include "async/Completion.h"
#include "async/Task.h"
#include "core/LocationProviding.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace zelmor::accessorytest {

// A city search that waits for the test to answer each query; the location service's other
// operations are not used by the city search window.
class PendingCitySearch final : public LocationProviding {
public:
    struct Search {
        std::string query;
        std::optional<std::string> countryCode;
        Completion<std::vector<LocationResult>> completion;
    };

    Task<std::vector<LocationResult>> searchCities(std::string query, std::optional<std::string> countryCode) override
    {
        queries.push_back(query);
        const auto hold = [this, query, countryCode](Completion<std::vector<LocationResult>> completion) {
            pending.push_back({query, countryCode, std::move(completion)});
        };
        co_return co_await suspendUntil<std::vector<LocationResult>>(hold);
    }

    // Answers the oldest waiting search.
    void answer(std::vector<LocationResult> places)
    {
        Search search = std::move(pending.at(0));
        pending.erase(pending.begin());
        search.completion.resolve(std::move(places));
    }

    Task<CoordinatesResult> currentCoordinates() override { throw std::logic_error("not used"); }
    Task<void> resolvePlace(double, double) override { throw std::logic_error("not used"); }
    std::optional<Coordinates> cachedCoordinates() const override { return std::nullopt; }
    std::optional<std::string> cityName() const override { return std::nullopt; }
    std::optional<std::string> countryCode() const override { return std::nullopt; }
    TimeZone timeZone() const override { return TimeZone::utc(); }

    std::vector<std::string> queries;  // every search sent, in order
    std::vector<Search> pending;
};

}  // namespace zelmor::accessorytest
