#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The clock rule a zone keeps after the last transition its tzdata file lists, in the POSIX TZ form
// with the tz extensions (RFC 8536, section 3.3): "<+05>-5", "EST5EDT,M3.2.0,M11.1.0",
// "<-02>2<-01>,M3.5.0/-1,M10.5.0/0". Instants are whole seconds since the Unix epoch.

namespace zelmor {

// The clock in force over a stretch of time. `daylightSaving` is the part of the offset that is
// daylight-saving time (zero in standard time).
struct LocalClock {
    std::int32_t utcOffset = 0;  // seconds east of UTC, daylight saving included
    std::int32_t daylightSaving = 0;
    friend bool operator==(const LocalClock&, const LocalClock&) = default;
};

// From `at` on, `clock` is in force.
struct ClockChange {
    std::int64_t at = 0;
    LocalClock clock;
    friend bool operator==(const ClockChange&, const ClockChange&) = default;
};

class PosixTimeZoneRule {
public:
    // None when `text` is not such a rule (an empty footer is none too).
    static std::optional<PosixTimeZoneRule> parse(std::string_view text);

    LocalClock clockAt(std::int64_t instant) const;
    // The first change of the clock after `instant`, and the last one at or before it; none
    // without daylight-saving time. Changes that leave the clock as it was are not changes.
    std::optional<ClockChange> changeAfter(std::int64_t instant) const;
    std::optional<ClockChange> changeAtOrBefore(std::int64_t instant) const;

    LocalClock standard() const { return standard_; }

    friend bool operator==(const PosixTimeZoneRule&, const PosixTimeZoneRule&) = default;

private:
    // The day a change falls on: Jn (1-365, February 29 never counted), n (0-365) or Mm.w.d.
    struct Day {
        enum class Form { julianNoLeap, julian, monthWeekDay } form = Form::monthWeekDay;
        int day = 0;  // n, or the weekday d (0 = Sunday)
        int month = 0;
        int week = 0;  // 1-5, 5 meaning the last
        friend bool operator==(const Day&, const Day&) = default;
    };
    struct Rule {
        Day day;
        std::int32_t time = 7200;  // local time of day at the change, in seconds (may pass 24 hours)
        friend bool operator==(const Rule&, const Rule&) = default;
    };

    // The six clock changes of the years around `year`, in order; an equal instant keeps the later.
    std::array<ClockChange, 6> changesAround(std::int64_t year) const;
    std::int64_t changeInstant(std::int64_t year, const Rule& rule, std::int32_t offsetBefore) const;
    std::int64_t yearOf(std::int64_t instant) const;

    LocalClock standard_;
    std::optional<LocalClock> daylight_;
    Rule start_;
    Rule end_;
};

}  // namespace zelmor
