#pragma once

#include <optional>
#include <string>
#include <string_view>

// Calendars, time zones and date formats over ICU. A zone's clock rules come from the system's
// tzdata (/usr/share/zoneinfo), not from ICU's built-in copy; a name only ICU knows keeps ICU's
// rules (said once in the log). Instants are seconds since the Unix epoch.
// Used from the main thread; the ICU objects behind these values are cached per thread.

namespace zelmor {

// A time zone of the tz database, equal by identifier.
class TimeZone {
public:
    // The zone with this identifier ("Europe/Paris", "UTC", "GMT+05:00"); none when neither the
    // system's tzdata nor ICU knows it.
    static std::optional<TimeZone> named(std::string_view identifier);
    // The system's zone as it is now (TZ, then /etc/localtime); UTC when it cannot be found.
    static TimeZone current();
    static TimeZone utc();

    const std::string& identifier() const { return identifier_; }

    friend bool operator==(const TimeZone&, const TimeZone&) = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}

    std::string identifier_;
};

// Calendar fields of an instant. Month and day count from 1. Fields given to
// Calendar::date may lie outside their range and carry into the next larger field.
struct DateComponents {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// A Gregorian or Islamic calendar in one time zone. The operations give no value for
// instants that are not finite or that the calendar cannot represent.
class Calendar {
public:
    enum class Kind { gregorian, islamic };

    static Calendar gregorian(TimeZone zone) { return Calendar(Kind::gregorian, std::move(zone)); }
    // The astronomical Islamic (Hijri) calendar, months 1 (Muharram) to 12 (Dhul-Hijjah).
    static Calendar islamic(TimeZone zone) { return Calendar(Kind::islamic, std::move(zone)); }

    Kind kind() const { return kind_; }
    const TimeZone& timeZone() const { return zone_; }

    // Year, month, day, hour, minute and second; fractions of a second are dropped.
    std::optional<DateComponents> components(double instant) const;
    // 1 = Sunday ... 7 = Saturday.
    std::optional<int> weekday(double instant) const;
    // The instant of these wall-clock fields. A wall time skipped by a daylight-saving change
    // moves forward by the length of the gap; a repeated one gives its first occurrence.
    std::optional<double> date(const DateComponents& components) const;
    // The first instant of the day containing `instant` (after midnight when midnight is skipped).
    std::optional<double> startOfDay(double instant) const;
    // The same wall-clock time `days` calendar days later (or earlier), whatever the days' lengths.
    std::optional<double> addingDays(double instant, int days) const;

private:
    Calendar(Kind kind, TimeZone zone) : kind_(kind), zone_(std::move(zone)) {}

    Kind kind_;
    TimeZone zone_;
};

enum class DateStyle { shortStyle, mediumStyle };

// Writes instants as text in a time zone and locale, with a fixed pattern ("HH:mm", "h:mm a",
// "MMM d, yyyy") or with date and time styles. Cheap to make; the ICU formatter behind it is
// cached per pattern, zone, locale and symbols.
class DateFormatter {
public:
    // `locale` is an ICU locale identifier such as "en_US"; empty means the user's locale.
    DateFormatter(std::string pattern, TimeZone zone, std::string locale = {});
    DateFormatter(DateStyle dateStyle, DateStyle timeStyle, TimeZone zone, std::string locale = {});

    // Replaces the locale's day-period symbols (the "a" of a pattern).
    void setAmPmSymbols(std::string am, std::string pm);

    // Empty for an instant that is not finite.
    std::string string(double instant) const;

    // Everything that tells two formatters apart.
    struct Settings {
        std::string pattern;  // empty when styles are used
        DateStyle dateStyle = DateStyle::mediumStyle;
        DateStyle timeStyle = DateStyle::shortStyle;
        std::string zone;
        std::string locale;
        std::optional<std::string> amSymbol;
        std::optional<std::string> pmSymbol;
        friend auto operator<=>(const Settings&, const Settings&) = default;
    };

private:
    Settings settings_;
};

}  // namespace zelmor
