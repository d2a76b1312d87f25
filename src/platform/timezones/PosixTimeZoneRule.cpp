/*
 * Parses a POSIX TZ rule into a standard clock, an optional daylight clock and two yearly change
 * rules, then answers clock queries by working out each year's change instants on demand. parse
 * drives a Reader that moves forward only on a successful read, so each failed alternative leaves
 * the text where it was. clockAt builds the six sorted changes of the three years around the
 * instant's year and takes the last one at or before the instant. changeAfter and changeAtOrBefore
 * scan such sets forward or backward and skip any change whose clock equals the clock one second
 * earlier. Nothing is cached between calls.
 */
#include "platform/timezones/PosixTimeZoneRule.h"

#include "platform/timezones/CivilDays.h"

#include <algorithm>
#include <cctype>

namespace zelmor {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Reads the rule text left to right; every read leaves the position unchanged when it fails.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    bool peek(char c) const { return !atEnd() && text_[position_] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++position_;
        return true;
    }
    // parse uses this after the second name: a daylight offset follows only when the next
    // character is a sign or a digit, and otherwise a ',' or the end comes next.
    bool peekOffsetStart() const
    {
        return !atEnd() && (text_[position_] == '+' || text_[position_] == '-' ||
                            std::isdigit(static_cast<unsigned char>(text_[position_])));
    }

    // A zone abbreviation: three or more letters, or <...> of letters, digits, '+' and '-'.
    bool name()
    {
        // In the '<' branch, position_ - start - 1 counts the characters after '<', so "<+05>"
        // gives 3 and then takes '>'. In "EST5EDT" the plain branch stops at '5' with three
        // letters.
        const std::size_t start = position_;
        if (take('<')) {
            while (!atEnd() && (std::isalnum(static_cast<unsigned char>(text_[position_])) || peek('+') || peek('-')))
                ++position_;
            if (position_ - start - 1 >= 3 && take('>'))
                return true;
        } else {
            while (!atEnd() && std::isalpha(static_cast<unsigned char>(text_[position_])))
                ++position_;
            if (position_ - start >= 3)
                return true;
        }
        position_ = start;
        return false;
    }

    // [+-]hh[:mm[:ss]] in seconds, the hours at most `maximumHours`.
    std::optional<std::int32_t> signedDuration(int maximumHours)
    {
        // Minutes and seconds default to zero, so "5" gives 18000 and "-5:30" gives -19800. A ':'
        // followed by a bad number rewinds the whole read, sign included.
        const std::size_t start = position_;
        const bool negative = take('-');
        if (!negative)
            take('+');
        const auto hours = number(0, maximumHours);
        std::optional<int> minutes = 0;
        std::optional<int> seconds = 0;
        if (hours && take(':')) {
            minutes = number(0, 59);
            if (minutes && take(':'))
                seconds = number(0, 59);
        }
        if (!hours || !minutes || !seconds) {
            position_ = start;
            return std::nullopt;
        }
        const std::int32_t total = *hours * 3600 + *minutes * 60 + *seconds;
        return negative ? -total : total;
    }

    // A decimal number of at most three digits within [low, high].
    std::optional<int> number(int low, int high)
    {
        // Only three digits are read; a fourth stays unread for the caller, so an hour field
        // "1234" reads 123, which any maximum here rejects.
        const std::size_t start = position_;
        int value = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[position_])) && position_ - start < 3)
            value = value * 10 + (text_[position_++] - '0');
        if (position_ == start || value < low || value > high) {
            position_ = start;
            return std::nullopt;
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<PosixTimeZoneRule> PosixTimeZoneRule::parse(std::string_view text)
{
    Reader reader(text);
    PosixTimeZoneRule rule;
    // POSIX offsets count hours west of Greenwich; ours count seconds east.
    if (!reader.name())
        return std::nullopt;
    const auto standardOffset = reader.signedDuration(24);
    if (!standardOffset)
        return std::nullopt;
    // "EST5" reads 18000 seconds west, stored as utcOffset -18000.
    rule.standard_ = {-*standardOffset, 0};
    if (reader.atEnd())
        return rule;

    if (!reader.name())
        return std::nullopt;
    // Without an explicit offset, daylight time is one hour ahead of standard, so for EST it is
    // -14400.
    std::int32_t daylightOffset = rule.standard_.utcOffset + 3600;
    if (reader.peekOffsetStart()) {
        const auto offset = reader.signedDuration(24);
        if (!offset)
            return std::nullopt;
        daylightOffset = -*offset;
    }
    // A negative saving (Dublin's winter time) is reported as standard time of another offset.
    rule.daylight_ = LocalClock{daylightOffset, std::max(0, daylightOffset - rule.standard_.utcOffset)};

    // Without dates the rule is POSIX's customary one, as the C library reads it.
    rule.start_ = {{Day::Form::monthWeekDay, 0, 3, 2}, 7200};
    // Together with the start above, these are the second Sunday of March and the first Sunday of
    // November, both at 02:00 local time.
    rule.end_ = {{Day::Form::monthWeekDay, 0, 11, 1}, 7200};
    if (reader.atEnd())
        return rule;
    // Start is filled first, then end, and each must be introduced by a comma.
    for (Rule* change : {&rule.start_, &rule.end_}) {
        if (!reader.take(','))
            return std::nullopt;
        if (reader.take('M')) {
            const auto month = reader.number(1, 12);
            // Each field is read only if the one before it succeeded, so weekday is none whenever
            // any part of "m.w.d" is missing or out of range.
            const auto week = month && reader.take('.') ? reader.number(1, 5) : std::nullopt;
            const auto weekday = week && reader.take('.') ? reader.number(0, 6) : std::nullopt;
            if (!weekday)
                return std::nullopt;
            change->day = {Day::Form::monthWeekDay, *weekday, *month, *week};
        } else if (reader.take('J')) {
            const auto day = reader.number(1, 365);
            if (!day)
                return std::nullopt;
            // Month and week stay zero; changeInstant reads only `day` for the two Julian forms.
            change->day = {Day::Form::julianNoLeap, *day, 0, 0};
        } else {
            const auto day = reader.number(0, 365);
            if (!day)
                return std::nullopt;
            // This form is zero-based and counts February 29, so 59 is February 29 in a leap year
            // and March 1 otherwise.
            change->day = {Day::Form::julian, *day, 0, 0};
        }
        change->time = 7200;
        if (reader.take('/')) {
            // Times may run from -167 to 167 hours, so "/-1" gives -3600 and "/25" gives 90000,
            // which is 01:00 on the following day.
            const auto time = reader.signedDuration(167);
            if (!time)
                return std::nullopt;
            change->time = *time;
        }
    }
    // Text left over after the end rule makes the whole rule none.
    if (!reader.atEnd())
        return std::nullopt;
    return rule;
}

std::int64_t PosixTimeZoneRule::yearOf(std::int64_t instant) const
{
    // The year is taken in standard local time. floorDivide sends negative instants to the day
    // before, so instant -1 at offset 0 falls in 1969.
    return civilFromDays(floorDivide(instant + standard_.utcOffset, secondsPerDay)).year;
}

// Finds the change's day as days since the epoch, adds its local time of day, and subtracts the
// offset in force before it to get UTC. For EST5EDT the start at 02:00 under -18000 becomes 07:00
// UTC.
std::int64_t PosixTimeZoneRule::changeInstant(std::int64_t year, const Rule& rule, std::int32_t offsetBefore) const
{
    const Day& day = rule.day;
    std::int64_t days = 0;
    switch (day.form) {
    case Day::Form::julianNoLeap:
        // J60 is March 1st in every year.
        days = daysFromCivil(year, 1, 1) + day.day - 1 + (isLeapYear(year) && day.day >= 60 ? 1 : 0);
        break;
    case Day::Form::julian:
        days = daysFromCivil(year, 1, 1) + day.day;
        break;
    case Day::Form::monthWeekDay: {
        const std::int64_t first = daysFromCivil(year, day.month, 1);
        const int firstWeekday = weekdayOf(first);
        // Finds the first day-of-week d in the month, then adds whole weeks. If the 1st is weekday
        // 5 and d is 0, the first Sunday is the 3rd, and week 2 is the 10th.
        std::int64_t dayOfMonth = 1 + (day.day - firstWeekday + 7) % 7 + (day.week - 1) * 7;
        // Week 5 means the last: with a first occurrence on the 3rd, 3 + 28 = 31, which in a
        // 30-day month steps back to the 24th.
        while (dayOfMonth > daysInMonth(year, day.month))
            dayOfMonth -= 7;
        days = first + dayOfMonth - 1;
        break;
    }
    }
    return days * secondsPerDay + rule.time - offsetBefore;
}

std::array<ClockChange, 6> PosixTimeZoneRule::changesAround(std::int64_t year) const
{
    std::array<ClockChange, 6> changes;
    // Each year adds its start under standard offset and its end under daylight offset. Where the
    // rule's end falls before its start, as in southern-hemisphere rules, the sort below restores
    // time order.
    for (int i = 0; i < 3; ++i) {
        const std::int64_t y = year - 1 + i;
        changes[2 * i] = {changeInstant(y, start_, standard_.utcOffset), *daylight_};
        changes[2 * i + 1] = {changeInstant(y, end_, daylight_->utcOffset), standard_};
    }
    // Insertion sort: stable, so that of two changes at one instant the later rule's comes last.
    for (std::size_t i = 1; i < changes.size(); ++i)
        for (std::size_t j = i; j > 0 && changes[j].at < changes[j - 1].at; --j)
            std::swap(changes[j], changes[j - 1]);
    return changes;
}

LocalClock PosixTimeZoneRule::clockAt(std::int64_t instant) const
{
    if (!daylight_)
        return standard_;
    // The three years around the instant's standard-time year always bracket it. upper_bound finds
    // the first change strictly after the instant, so a change exactly at the instant is already
    // in force.
    const std::int64_t year = yearOf(instant);
    const auto changes = changesAround(year);
    const auto after = std::upper_bound(changes.begin(), changes.end(), instant,
                                        [](std::int64_t at, const ClockChange& change) { return at < change.at; });
    if (after != changes.begin())
        return std::prev(after)->clock;
    // Before every change of the three years: the clock the year before them ended with.
    return changesAround(year - 2).back().clock;
}

std::optional<ClockChange> PosixTimeZoneRule::changeAfter(std::int64_t instant) const
{
    if (!daylight_)
        return std::nullopt;
    // Rules repeat every year: a change that is not within two years never comes.
    for (const std::int64_t year : {yearOf(instant) + 1, yearOf(instant) + 3}) {
        for (const ClockChange& change : changesAround(year)) {
            // changesAround is sorted, so the first change past the instant that alters the clock
            // is the earliest such one. The two sets cover years year to year+2 and year+2 to
            // year+4.
            if (change.at <= instant)
                continue;
            const LocalClock after = clockAt(change.at);
            // A change whose clock matches the clock one second before, as when daylight and
            // standard are equal, is passed over.
            if (after != clockAt(change.at - 1))
                return ClockChange{change.at, after};
        }
    }
    return std::nullopt;
}

std::optional<ClockChange> PosixTimeZoneRule::changeAtOrBefore(std::int64_t instant) const
{
    if (!daylight_)
        return std::nullopt;
    // The mirror of changeAfter: the sets for year-1 and year-3 are scanned from latest to
    // earliest, so the first match is the latest change at or before the instant.
    for (const std::int64_t year : {yearOf(instant) - 1, yearOf(instant) - 3}) {
        const auto changes = changesAround(year);
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (change->at > instant)
                continue;
            const LocalClock after = clockAt(change->at);
            if (after != clockAt(change->at - 1))
                return ClockChange{change->at, after};
        }
    }
    return std::nullopt;
}

}  // namespace zelmor
