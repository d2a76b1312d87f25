/*
 * Answers a place's time zone from boundary data when that data loaded at construction, and
 * otherwise from the nearest zone in the country table. A load failure is logged once and never
 * retried.
 */
#include "platform/timezones/PlaceTimeZones.h"

namespace zelmor {

namespace {

std::optional<TimeZoneBoundaries> loadBoundaries(const std::filesystem::path& file, LogSink& log)
{
    try {
        return TimeZoneBoundaries::load(file);
    } catch (const TimeZoneBoundaryDataError& error) {
        log.write({"com.zelmor.prayer", "location", LogLevel::error,
                   std::string("Time-zone boundaries unavailable (") + error.what() +
                       "); place time zones come from the country table"});
        return std::nullopt;
    }
}

}  // namespace

PlaceTimeZones::PlaceTimeZones(const std::filesystem::path& boundaryFile, CountryZoneTable fallback, LogSink& log)
    : boundaries_(loadBoundaries(boundaryFile, log)), fallback_(std::move(fallback))
{
}

std::optional<std::string> PlaceTimeZones::zoneAt(const std::optional<std::string>& countryCode, double latitude,
                                                  double longitude) const
{
    // With boundaries, the country code is not consulted; without them, no country code means no
    // zone.
    if (boundaries_)
        return std::string(boundaries_->zoneAt(latitude, longitude));
    if (countryCode)
        return fallback_.nearestZone(*countryCode, latitude, longitude);
    return std::nullopt;
}

}  // namespace zelmor
