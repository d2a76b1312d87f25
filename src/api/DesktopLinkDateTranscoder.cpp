/*
 * Converts between seconds since 1970 and the API's UTC date-time text. Encoding rounds to whole
 * milliseconds, clamps to the four-digit-year range and splits the total into a calendar day and a
 * time of day. Decoding reads fixed-width fields with Reader, takes an optional fraction and a "Z"
 * or numeric offset, checks the calendar date and folds the offset back into UTC; text that fails
 * any step becomes DesktopLinkAPIError::invalidDate.
 */
#include "DesktopLinkDateTranscoder.h"

#include "DesktopLinkAPIError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace zelmor {

namespace {

constexpr std::int64_t millisecondsPerDay = 86'400'000;

// The written form has four-digit years; dates beyond them are clamped so that encoding never fails.
constexpr std::int64_t earliestMilliseconds = -62'167'219'200'000;  // 0000-01-01T00:00:00.000Z
constexpr std::int64_t latestMilliseconds = 253'402'300'799'999;    // 9999-12-31T23:59:59.999Z

std::int64_t wholeMilliseconds(double secondsSince1970)
{
    // NaN has no millisecond to round to, so it encodes as the epoch, 1970-01-01T00:00:00.000Z.
    if (std::isnan(secondsSince1970))
        return 0;
    // Rounded, not cut off: a date read from the API lies a hair below its millisecond as often as
    // above it, and must be written back unchanged.
    double milliseconds = std::round(secondsSince1970 * 1000.0);
    // Infinities clamp as well, so the cast below only sees values inside the int64 range.
    milliseconds = std::clamp(milliseconds, double(earliestMilliseconds), double(latestMilliseconds));
    return static_cast<std::int64_t>(milliseconds);
}

// Reads fixed-width fields of an internet date-time from left to right.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<int> digits(std::size_t count)
    {
        // Written as a subtraction: position_ never passes the text's size, so it cannot wrap.
        if (text_.size() - position_ < count)
            return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            char c = text_[position_ + i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        position_ += count;
        return value;
    }

    bool skip(char expected)
    {
        if (position_ < text_.size() && text_[position_] == expected) {
            ++position_;
            return true;
        }
        return false;
    }

    // A field followed by its separator; none when either is missing.
    std::optional<int> digitsThen(std::size_t count, char separator)
    {
        auto value = digits(count);
        if (!value || !skip(separator))
            return std::nullopt;
        return value;
    }

    bool atEnd() const { return position_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// Milliseconds of the fraction's first three digits; further digits are cut off. At least one digit.
std::optional<int> fractionMilliseconds(Reader& reader)
{
    int milliseconds = 0;
    int count = 0;
    // Reads digits until the first non-digit: ".5Z" gives 500, and ".123456" gives 123.
    while (auto digit = reader.digits(1)) {
        if (count < 3)
            milliseconds = milliseconds * 10 + *digit;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    for (int i = count; i < 3; ++i)
        milliseconds *= 10;
    return milliseconds;
}

// Offset east of UTC in seconds: "Z" or "+HH:MM" / "-HH:MM".
std::optional<int> zoneOffsetSeconds(Reader& reader)
{
    if (reader.skip('Z'))
        return 0;
    // Without a sign (a lowercase "z" included) there is no offset.
    int sign = reader.skip('+') ? 1 : reader.skip('-') ? -1 : 0;
    if (sign == 0)
        return std::nullopt;
    auto hours = reader.digitsThen(2, ':');
    auto minutes = reader.digits(2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // East offsets come out positive: "+02:00" gives 7200, which is subtracted below to reach UTC.
    return sign * (*hours * 3600 + *minutes * 60);
}

std::optional<double> parseInternetDateTime(std::string_view text)
{
    Reader reader(text);
    auto year = reader.digitsThen(4, '-');
    auto month = reader.digitsThen(2, '-');
    auto day = reader.digitsThen(2, 'T');
    auto hour = reader.digitsThen(2, ':');
    auto minute = reader.digitsThen(2, ':');
    auto second = reader.digits(2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    int milliseconds = 0;
    if (reader.skip('.')) {
        auto fraction = fractionMilliseconds(reader);
        if (!fraction)
            return std::nullopt;
        milliseconds = *fraction;
    }
    auto offset = zoneOffsetSeconds(reader);
    // Anything left after the zone, such as a trailing space, rejects the whole text.
    if (!offset || !reader.atEnd())
        return std::nullopt;

    std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                     std::chrono::day(unsigned(*day))};
    // date.ok() rejects days such as 02-30 and months 00 or 13; a leap second 60 is refused too.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    // For example 1970-01-02T00:00:00+01:00 is day 1, so 86400 - 3600 = 82800 seconds.
    std::int64_t seconds = days * 86'400 + *hour * 3600 + *minute * 60 + *second - *offset;
    // Integer milliseconds are summed before one division, so the result is as close as a double
    // gets to the written millisecond.
    return double(seconds * 1000 + milliseconds) / 1000.0;
}

}  // namespace

std::string DesktopLinkDateTranscoder::encode(double secondsSince1970)
{
    std::int64_t total = wholeMilliseconds(secondsSince1970);
    std::int64_t days = total / millisecondsPerDay;
    std::int64_t ofDay = total % millisecondsPerDay;
    // Division truncates toward zero, so a time before 1970 has a negative remainder and moves to
    // the previous day: -1 ms gives days -1 and ofDay 86399999, written 1969-12-31T23:59:59.999Z.
    if (ofDay < 0) {
        ofDay += millisecondsPerDay;
        --days;
    }
    std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    char text[32];
    // The written form is 24 characters plus the terminator; the clamp keeps the year at four
    // digits so it fits the buffer.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(ofDay / 3'600'000), int(ofDay / 60'000 % 60), int(ofDay / 1000 % 60),
                  int(ofDay % 1000));
    return text;
}

double DesktopLinkDateTranscoder::decode(std::string_view text)
{
    if (auto seconds = parseInternetDateTime(text))
        return *seconds;
    throw DesktopLinkAPIError::invalidDate(std::string(text));
}

}  // namespace zelmor
