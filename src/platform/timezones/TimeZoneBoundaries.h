#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// The boundary file is missing, unreadable, damaged or of another format.
struct TimeZoneBoundaryDataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The IANA time zone of any position, from the time-zone boundary polygons of the
// timezone-boundary-builder data, kept in our compact file (made by tools/timezone-boundaries):
// a quadtree whose cells are at sea, inside one zone, or hold the zones' polygons clipped to the
// cell, simplified by at most 0.0005 degrees (about 55 m) and stored in 16-bit cell coordinates.
// A position in a sliver that the simplification opened between two zones takes the zone of the
// nearest border within the file's gap tolerance; a position in no zone is at sea and gets the
// nautical zone of its longitude. Where the data gives disputed ground to several zones, the
// first one the file lists answers.
//
// The file is mapped read-only and read in place. Immutable after loading; copies share the
// mapping; lookups may run on any thread.
class TimeZoneBoundaries {
public:
    // The installed file (share/zelmor-prayer/timezone-boundaries/), found as DataFiles.h says.
    static std::filesystem::path bundledFile();

    // Maps the file and checks its checksum and every index in it, so that no lookup can read
    // outside the data. Throws TimeZoneBoundaryDataError. The file must not be changed while
    // loaded (it is installed data).
    static TimeZoneBoundaries load(const std::filesystem::path& file);

    // The zone at a position in degrees (north and east positive). Positions are taken within the
    // data's outer cell (which stops 0.0001 degrees short of the poles and of 180 degrees).
    // Throws std::out_of_range for coordinates that are not finite or out of range. Does not
    // allocate; the text lives as long as this object or the program.
    std::string_view zoneAt(double latitude, double longitude) const;

    // Every zone the file names, sorted; the nautical zones come on top of these.
    const std::vector<std::string>& zones() const { return zoneNames_; }

private:
    class Mapping;

    TimeZoneBoundaries() = default;

    static TimeZoneBoundaries parse(std::span<const unsigned char> bytes);

    struct Cell {
        double west = 0;
        double south = 0;
        double east = 0;
        double north = 0;
    };

    std::uint32_t child(std::uint32_t node, std::size_t quadrant) const;
    std::string_view leafZone(std::uint32_t leaf, const Cell& cell, double latitude, double longitude) const;

    std::shared_ptr<const Mapping> mapping_;
    Cell root_;
    double gapTolerance_ = 0;  // degrees
    std::vector<std::string> zoneNames_;
    // In the mapping: 16 bytes per node (children north-east, north-west, south-west, south-east),
    // the leaves' byte offsets (one more than there are leaves), and the leaves' 16-bit words.
    const unsigned char* nodes_ = nullptr;
    const unsigned char* leafStarts_ = nullptr;
    const unsigned char* leaves_ = nullptr;
};

// The nautical zone of a longitude: whole hours, 15 degrees each, centred on Greenwich. Its tz
// name carries the sign opposite to the offset: 45 degrees east is UTC+3, "Etc/GMT-3".
std::string_view nauticalTimeZone(double longitude);

}  // namespace zelmor
