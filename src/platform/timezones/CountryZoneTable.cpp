/*
 * Parses a tab-separated zone table into a list of zones, each with upper-cased country codes, a
 * principal position in degrees and an identifier. Lookups scan that list for the country and keep
 * the zone with the smallest great-circle distance. The constructor reads the file once;
 * nearestZone only reads the list, and any number of calls can follow.
 */
#include "platform/timezones/CountryZoneTable.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace zelmor {

namespace {

std::string upperCase(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

// Keeps empty parts, so "a,,b" gives three parts and text with no separator gives one; npos -
// start as the length takes the rest of the text.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// One ISO 6709 angle, a sign and then DDMM[SS] (latitude) or DDDMM[SS] (longitude).
std::optional<double> parseAngle(std::string_view text, std::size_t degreeDigits)
{
    // Accepts only the sign plus degrees and two-digit minutes, optionally followed by two-digit
    // seconds: a latitude is 5 or 7 characters, a longitude 6 or 8.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4)
        return std::nullopt;
    if (text[0] != '+' && text[0] != '-')
        return std::nullopt;
    const auto number = [&](std::size_t offset, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + offset;
        const auto [end, error] = std::from_chars(first, first + length, value);
        if (error != std::errc() || end != first + length)
            return std::nullopt;
        return value;
    };
    const auto degrees = number(1, degreeDigits);
    const auto minutes = number(1 + degreeDigits, 2);
    const auto seconds = text.size() > 1 + degreeDigits + 2 ? number(1 + degreeDigits + 2, 2) : std::optional<int>(0);
    if (!degrees || !minutes || !seconds || *minutes >= 60 || *seconds >= 60)
        return std::nullopt;
    // "+4852" gives 48 + 52/60 ≈ 48.867; minutes and seconds of 60 or more are refused above.
    const double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
    return text[0] == '-' ? -value : value;
}

// "+4852+00220" or "-220000-0432000": the latitude ends where the longitude's sign begins.
std::optional<std::pair<double, double>> parseCoordinates(std::string_view text)
{
    // Searching from index 1 skips the latitude's own sign; for "+4852+00220" the boundary is 5,
    // giving latitude 48.867 and longitude 2.333.
    const auto boundary = text.find_first_of("+-", 1);
    if (boundary == std::string_view::npos)
        return std::nullopt;
    const auto latitude = parseAngle(text.substr(0, boundary), 2);
    const auto longitude = parseAngle(text.substr(boundary), 3);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    return std::pair(*latitude, *longitude);
}

// Great-circle angle between two positions, in radians.
double angularDistance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double radians = std::numbers::pi / 180;
    const double halfDeltaLatitude = (latitude2 - latitude1) * radians / 2;
    const double halfDeltaLongitude = (longitude2 - longitude1) * radians / 2;
    const double a = std::sin(halfDeltaLatitude) * std::sin(halfDeltaLatitude) +
                     std::cos(latitude1 * radians) * std::cos(latitude2 * radians) * std::sin(halfDeltaLongitude) *
                         std::sin(halfDeltaLongitude);
    // Haversine form; the clamp keeps rounding error from pushing the argument outside 0..1, where
    // sqrt or asin would give NaN.
    return 2 * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0)));
}

// The table, or nothing when it cannot be read.
std::string tableText(const std::filesystem::path& tablePath)
{
    // The system's table is some 20 KB.
    constexpr std::uintmax_t largestTable = 1 << 20;
    // Any std::runtime_error while reading becomes empty text, so the constructor yields an empty
    // table and nearestZone always gives none.
    try {
        return readRegularFile(tablePath, largestTable);
    } catch (const std::runtime_error&) {
        return {};
    }
}

}  // namespace

CountryZoneTable::CountryZoneTable(const std::filesystem::path& tablePath)
{
    std::istringstream lines(tableText(tablePath));
    std::string line;
    while (std::getline(lines, line)) {
        // Drops a carriage return so a table with CRLF line ends parses the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const auto columns = split(line, '\t');
        // Column 0 holds comma-separated country codes, column 1 the coordinates and column 2 the
        // zone identifier. Further columns are ignored, and a line with a bad position is skipped
        // whole.
        if (columns.size() < 3 || columns[0].empty() || columns[2].empty())
            continue;
        const auto position = parseCoordinates(columns[1]);
        if (!position)
            continue;
        Zone zone{{}, position->first, position->second, std::string(columns[2])};
        for (const auto code : split(columns[0], ','))
            zone.countryCodes.push_back(upperCase(code));
        zones_.push_back(std::move(zone));
    }
}

std::optional<std::string> CountryZoneTable::nearestZone(std::string_view countryCode, double latitude,
                                                         double longitude) const
{
    const std::string code = upperCase(countryCode);
    const Zone* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const auto& zone : zones_) {
        if (std::ranges::find(zone.countryCodes, code) == zone.countryCodes.end())
            continue;
        const double distance = angularDistance(latitude, longitude, zone.latitude, zone.longitude);
        // The strict comparison keeps the earlier listed zone when two are equally distant.
        if (!nearest || distance < nearestDistance) {
            nearest = &zone;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return std::nullopt;
    return nearest->identifier;
}

}  // namespace zelmor
