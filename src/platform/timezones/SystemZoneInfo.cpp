/*
 * Maps zone names to TZif files below a folder and decodes them into ZoneRules, and works out the
 * host's zone name from TZ, /etc/localtime or /etc/timezone. isZoneName vets every name before a
 * path is built from it, so empty, "." and ".." parts, outer slashes and the "posix" and "right"
 * trees never reach the filesystem. Read and decode errors become none.
 */
#include "platform/timezones/SystemZoneInfo.h"

#include "platform/files/RegularFile.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zelmor {

namespace {

// Zone files are a few kilobytes; anything much larger is not one.
constexpr std::uintmax_t largestZoneFile = 1 << 20;

bool isZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-' || c == '+' || c == '.' || c == '/';
        if (!allowed)
            return false;
    }
    std::size_t start = 0;
    // Splits on '/'. When no slash remains, find gives npos, end becomes the size, and start moves
    // past it to end the loop. "a//b" yields an empty part and fails. "posix" and "right" are
    // rejected only as the first part.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || (start == 0 && (part == "posix" || part == "right")))
            return false;
        start = end + 1;
    }
    return true;
}

// Reading errors surfacing as std::runtime_error become none.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, std::uintmax_t largest)
{
    try {
        return readRegularFile(file, largest);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace

SystemZoneInfo::SystemZoneInfo(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<ZoneRules> SystemZoneInfo::rules(std::string_view name) const
{
    if (!isZoneName(name))
        return std::nullopt;
    const auto bytes = readSmallFile(folder_ / name, largestZoneFile);
    if (!bytes)
        return std::nullopt;
    try {
        // Damaged data throws ZoneInfoDataError, which becomes none here.
        return ZoneRules::decode(*bytes);
    } catch (const ZoneInfoDataError&) {
        return std::nullopt;
    }
}

std::optional<std::string> SystemZoneInfo::knownName(std::string_view name) const
{
    std::error_code error;
    // The error_code overload does not throw: a failed check counts as not a file.
    if (isZoneName(name) && std::filesystem::is_regular_file(folder_ / name, error))
        return std::string(name);
    return std::nullopt;
}

std::optional<std::string> SystemZoneInfo::hostZoneName() const
{
    // Once TZ is set and non-empty, its answer is final, even when it names no zone here.
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        if (name.front() == ':')
            name.remove_prefix(1);
        // "/usr/share/zoneinfo/Europe/Paris" under the default folder becomes "Europe/Paris".
        const std::string prefix = folder_.string() + "/";
        if (name.starts_with(prefix))
            name.remove_prefix(prefix.size());
        return knownName(name);
    }
    std::error_code error;
    const std::string link = std::filesystem::read_symlink("/etc/localtime", error).string();
    // Takes what follows the first "zoneinfo/" in the link target, so
    // "../usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin". The name is then looked up in
    // folder_, wherever the link pointed.
    if (const std::size_t found = link.find("zoneinfo/"); !error && found != std::string::npos)
        return knownName(std::string_view(link).substr(found + 9));
    // One zone name on a line.
    const auto timezone = readSmallFile("/etc/timezone", 4096);
    if (!timezone)
        return std::nullopt;
    // Only the first line is used. A file with no newline is used whole, since npos as a length
    // takes the rest.
    return knownName(std::string_view(*timezone).substr(0, timezone->find('\n')));
}

}  // namespace zelmor
