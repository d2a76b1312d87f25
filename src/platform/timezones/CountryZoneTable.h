#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The time zones of each country as the system's tz database lists them (zone1970.tab): every
// zone with its principal location and the countries it serves. Lets a place found by country
// and position be given a zone without asking any service.
class CountryZoneTable {
public:
    static constexpr std::string_view systemTablePath = "/usr/share/zoneinfo/zone1970.tab";

    // Reads the table once. A file that cannot be read gives an empty table; lines that do not
    // follow the format are skipped.
    explicit CountryZoneTable(const std::filesystem::path& tablePath = std::filesystem::path(systemTablePath));

    // Among the zones listed for the country (ISO code, any case), the one whose principal
    // location is nearest to the position; none when the country has no zone in the table.
    std::optional<std::string> nearestZone(std::string_view countryCode, double latitude, double longitude) const;

private:
    struct Zone {
        std::vector<std::string> countryCodes;  // upper case
        double latitude = 0;
        double longitude = 0;
        std::string identifier;
    };

    std::vector<Zone> zones_;
};

}  // namespace zelmor
