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

private:
    std::optional<std::string> saved_;
};

}  // namespace zelmor::test
