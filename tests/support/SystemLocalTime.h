#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zelmor::test {

// The C library's reading of the system's zoneinfo, as the expectation that the application's
// own zone rules are checked against: TZ names the zone while this object lives.
class SystemLocalTime {
public:
    explicit SystemLocalTime(const std::string& zone)
    {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~SystemLocalTime()
    {
        saved_ ? ::setenv("TZ", saved_->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }
    SystemLocalTime(const SystemLocalTime&) = delete;
    SystemLocalTime& operator=(const SystemLocalTime&) = delete;

    // Seconds east of UTC at `instant` (seconds since the epoch).
    static std::int64_t utcOffset(std::int64_t instant)
    {
        const std::time_t time = instant;
        std::tm parts{};
        ::localtime_r(&time, &parts);
        return parts.tm_gmtoff;
    }

    // "HH:mm" of `instant`.
    static std::string clockText(std::int64_t instant)
    {
        const std::time_t time = instant;
        std::tm parts{};
        ::localtime_r(&time, &parts);
        char text[8];
        std::strftime(text, sizeof text, "%H:%M", &parts);
        return text;
    }

    // The first instant (to the second) of the local day that `instant` falls in.
    static std::int64_t dayStart(std::int64_t instant)
    {
        const auto dayOf = [](std::int64_t t) {
            const std::time_t time = t;
            std::tm parts{};
            ::localtime_r(&time, &parts);
            return parts.tm_year * 400 + parts.tm_yday;
        };
        // No day is longer than 26 hours.
        std::int64_t low = instant - 26 * 3600;
        std::int64_t high = instant;
        while (high - low > 1) {
            const std::int64_t middle = low + (high - low) / 2;
            (dayOf(middle) == dayOf(instant) ? high : low) = middle;
        }
        return high;
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace zelmor::test
