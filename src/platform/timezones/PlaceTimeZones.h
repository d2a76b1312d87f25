#pragma once

#include "platform/logging/LogSink.h"
#include "platform/timezones/CountryZoneTable.h"
#include "platform/timezones/TimeZoneBoundaries.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The time zone of a place: from the time-zone boundaries, or, when their file cannot be read,
// from the country's zones in the tz database (wrong by an hour in parts of large countries).
class PlaceTimeZones {
public:
    // Loads the boundary file; when that fails, says so once on `log` and answers from
    // `fallback` instead. `log` is used during construction only.
    PlaceTimeZones(const std::filesystem::path& boundaryFile, CountryZoneTable fallback, LogSink& log);

    // The zone at the position, which must be in range. The country code (ISO, any case) is
    // used only by the fallback; without one, the fallback knows no zone.
    std::optional<std::string> zoneAt(const std::optional<std::string>& countryCode, double latitude,
                                       double longitude) const;

private:
    std::optional<TimeZoneBoundaries> boundaries_;
    CountryZoneTable fallback_;
};

}  // namespace zelmor
