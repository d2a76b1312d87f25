#pragma once

#include "async/Completion.h"
#include "async/Task.h"
#include "core/LocationProviding.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zelmor {

// A location service whose fixes and place lookups wait for the test, which answers them in any
// order: with a value, an error or a throw. With `autoFix` and `autoPlace` set, calls are answered
// at once instead.
class PendingLocationProvider final : public LocationProviding {
public:
    // What a lookup learns of a place.
    struct Place {
        std::optional<std::string> city;
        std::optional<std::string> countryCode;
        TimeZone timeZone = TimeZone::utc();
    };
    struct Lookup {
        Coordinates coordinates;
        Completion<bool> completion;
    };

    Task<CoordinatesResult> currentCoordinates() override
    {
        ++fixRequests;
        if (autoFix)
            co_return *autoFix;
        const auto hold = [this](Completion<CoordinatesResult> completion) {
            pendingFixes.push_back(std::move(completion));
        };
        co_return co_await suspendUntil<CoordinatesResult>(hold);
    }

    Task<void> resolvePlace(double latitude, double longitude) override
    {
        lookups.push_back({latitude, longitude});
        if (autoPlace) {
            apply(*autoPlace);
            co_return;
        }
        const auto hold = [this, latitude, longitude](Completion<bool> completion) {
            pendingLookups.push_back({{latitude, longitude}, std::move(completion)});
        };
        co_await suspendUntil<bool>(hold);
    }

    std::optional<Coordinates> cachedCoordinates() const override { return cached; }
    std::optional<std::string> cityName() const override { return place.city; }
    std::optional<std::string> countryCode() const override { return place.countryCode; }
    TimeZone timeZone() const override { return place.timeZone; }
    Task<std::vector<LocationResult>> searchCities(std::string, std::optional<std::string>) override
    {
        co_return std::vector<LocationResult>{};
    }

    // Answers the oldest waiting fix (or the one at `index`).
    void answerFix(CoordinatesResult result, std::size_t index = 0) { takeFix(index).resolve(std::move(result)); }
    void throwFromFix(std::string message, std::size_t index = 0)
    {
        takeFix(index).reject(std::make_exception_ptr(std::runtime_error(std::move(message))));
    }
    // Names the place of a waiting lookup, as the service does, and ends the lookup.
    void answerLookup(Place answer, std::size_t index = 0)
    {
        Lookup lookup = takeLookup(index);
        apply(std::move(answer));
        lookup.completion.resolve(true);
    }
    void failLookup(std::string message, std::size_t index = 0)
    {
        takeLookup(index).completion.reject(std::make_exception_ptr(std::runtime_error(std::move(message))));
    }

    std::optional<Coordinates> autoFix;
    std::optional<Place> autoPlace;
    std::optional<Coordinates> cached;
    Place place;  // what the service describes now
    std::vector<Completion<CoordinatesResult>> pendingFixes;
    std::vector<Lookup> pendingLookups;
    std::vector<Coordinates> lookups;  // every lookup asked for, in order
    int fixRequests = 0;

private:
    void apply(Place answer) { place = std::move(answer); }

    Completion<CoordinatesResult> takeFix(std::size_t index)
    {
        auto completion = std::move(pendingFixes.at(index));
        pendingFixes.erase(pendingFixes.begin() + static_cast<std::ptrdiff_t>(index));
        return completion;
    }
    Lookup takeLookup(std::size_t index)
    {
        auto lookup = std::move(pendingLookups.at(index));
        pendingLookups.erase(pendingLookups.begin() + static_cast<std::ptrdiff_t>(index));
        return lookup;
    }
};

}  // namespace zelmor
