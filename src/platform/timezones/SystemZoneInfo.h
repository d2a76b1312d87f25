#pragma once

#include "platform/timezones/ZoneRules.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmor {

// The zones of the system's tzdata (/usr/share/zoneinfo, kept current by the distribution's tzdata
// updates): one TZif file per zone, named by its path below the folder. Reads files on every call;
// callers keep what they need. Any thread.
class SystemZoneInfo {
public:
    static constexpr std::string_view systemFolder = "/usr/share/zoneinfo";

    explicit SystemZoneInfo(std::filesystem::path folder = std::filesystem::path(systemFolder));

    // The rules of the zone with this name ("Europe/Paris", "UTC", "Etc/GMT-5"); none when the
    // folder holds no such zone or its file cannot be read or is damaged. Names that leave the
    // folder, and the "posix/" and "right/" copies of the database, are no zones.
    std::optional<ZoneRules> rules(std::string_view name) const;

    // The name of the system's own zone: TZ when it names a zone file here (":Europe/Paris" and a
    // path into the folder too), else when TZ is unset or empty the zone /etc/localtime links to,
    // else /etc/timezone. None when that names no file here. The file is not read: rules() says
    // whether it holds a zone.
    std::optional<std::string> hostZoneName() const;

private:
    std::optional<std::string> knownName(std::string_view name) const;

    std::filesystem::path folder_;
};

}  // namespace zelmor
