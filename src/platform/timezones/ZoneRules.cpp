/*
 * Turns the bytes of a TZif file into ZoneRules and answers lookups on them. ByteReader walks the
 * bytes forward and throws ZoneInfoDataError on any read past the end; readHeader checks the
 * counts, readBlock reads and checks transitions and local time types, and clocksOf turns each
 * type into a LocalClock with its daylight-saving part derived. decode keeps only transitions that
 * change the clock, and the lookups binary-search those changes, handing instants after the last
 * one to the footer rule.
 */
#include "platform/timezones/ZoneRules.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zelmor {

namespace {

// No zone has ever been more than a day away from UTC; larger offsets are damage.
constexpr std::int32_t largestOffset = 26 * 3600;

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    // Cannot underflow, because take only advances position_ by a count it has checked against
    // this value.
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::string_view take(std::uint64_t count)
    {
        if (count > remaining())
            throw ZoneInfoDataError("the file ends early");
        const std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }
    // Reads `size` bytes, most significant first: the bytes 00 00 0E 10 give 3600.
    std::uint64_t bigEndian(int size)
    {
        std::uint64_t value = 0;
        for (const char c : take(size))
            value = value << 8 | static_cast<std::uint8_t>(c);
        return value;
    }
    std::int64_t time(int size)
    {
        const std::uint64_t raw = bigEndian(size);
        // Four-byte times are signed, so the cast sign-extends them: FF FF FF FF gives -1 rather
        // than 4294967295.
        return size == 4 ? static_cast<std::int32_t>(raw) : static_cast<std::int64_t>(raw);
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct Header {
    char version = 0;
    std::uint64_t isutcnt = 0;
    std::uint64_t isstdcnt = 0;
    std::uint64_t leapcnt = 0;
    std::uint64_t timecnt = 0;
    std::uint64_t typecnt = 0;
    std::uint64_t charcnt = 0;

    // Each transition takes a time plus a one-byte type index, each type six bytes, each leap
    // record a time plus four bytes, and each indicator one byte. With 10 transitions, 3 types, 12
    // characters and 8-byte times this is 80 + 10 + 18 + 12 = 120.
    std::uint64_t blockSize(int timeSize) const
    {
        return timecnt * timeSize + timecnt + typecnt * 6 + charcnt + leapcnt * (timeSize + 4) + isstdcnt + isutcnt;
    }
};

// `timeSize` is that of the data block that follows: 4 bytes in the first one, 8 in the second.
Header readHeader(ByteReader& reader, int timeSize)
{
    if (reader.take(4) != "TZif")
        throw ZoneInfoDataError("not a TZif file");
    Header header;
    header.version = static_cast<char>(reader.byte());
    if (header.version != 0 && (header.version < '2' || header.version > '9'))
        throw ZoneInfoDataError("unknown TZif version");
    reader.take(15);
    for (std::uint64_t* count : {&header.isutcnt, &header.isstdcnt, &header.leapcnt, &header.timecnt,
                                 &header.typecnt, &header.charcnt})
        *count = reader.bigEndian(4);
    // clocksOf reads the first type, so at least one type is required, and each indicator count
    // must be zero or one per type.
    if (header.typecnt == 0 || header.charcnt == 0 || (header.isutcnt != 0 && header.isutcnt != header.typecnt) ||
        (header.isstdcnt != 0 && header.isstdcnt != header.typecnt))
        throw ZoneInfoDataError("inconsistent counts");
    if (header.leapcnt != 0)
        throw ZoneInfoDataError("leap-second records");
    // Checking the whole block up front makes damaged counts fail here instead of driving long
    // loops in readBlock.
    if (header.blockSize(timeSize) > reader.remaining())
        throw ZoneInfoDataError("the file ends early");
    return header;
}

struct LocalTimeType {
    std::int32_t utcOffset = 0;
    bool isDaylight = false;
};

struct Block {
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> typeIndices;
    std::vector<LocalTimeType> types;
};

Block readBlock(ByteReader& reader, const Header& header, int timeSize)
{
    Block block;
    for (std::uint64_t i = 0; i < header.timecnt; ++i) {
        block.times.push_back(reader.time(timeSize));
        // The upper_bound searches in the lookups rely on strictly increasing instants.
        if (i > 0 && block.times[i] <= block.times[i - 1])
            throw ZoneInfoDataError("transitions out of order");
    }
    for (std::uint64_t i = 0; i < header.timecnt; ++i) {
        block.typeIndices.push_back(reader.byte());
        if (block.typeIndices.back() >= header.typecnt)
            throw ZoneInfoDataError("transition to an unknown type");
    }
    for (std::uint64_t i = 0; i < header.typecnt; ++i) {
        const auto utcOffset = static_cast<std::int32_t>(reader.bigEndian(4));
        const std::uint8_t isDaylight = reader.byte();
        const std::uint8_t designation = reader.byte();
        // The offset is widened before std::abs so that the lowest 32-bit value cannot overflow
        // it.
        if (std::abs(static_cast<std::int64_t>(utcOffset)) > largestOffset || isDaylight > 1 ||
            designation >= header.charcnt)
            throw ZoneInfoDataError("damaged local time type");
        block.types.push_back({utcOffset, isDaylight == 1});
    }
    // Skips the designations and both indicator sets; there are no leap records, since readHeader
    // refused them.
    reader.take(header.charcnt + header.isstdcnt + header.isutcnt);
    return block;
}

// TZif marks daylight-saving time but does not say how much of the offset it is: it is the
// distance from the standard offset in force before it (or, for the first ones, after it).
std::vector<LocalClock> clocksOf(const Block& block)
{
    // Type 0 is the clock before any transition, followed by one entry per transition, so
    // sequence[i + 1] is the clock after times[i].
    std::vector<const LocalTimeType*> sequence{&block.types[0]};
    for (const std::uint8_t index : block.typeIndices)
        sequence.push_back(&block.types[index]);
    // Seeds the standard offset for daylight types that come before any standard one.
    std::optional<std::int32_t> standard;
    for (const LocalTimeType* type : sequence) {
        if (!type->isDaylight) {
            standard = type->utcOffset;
            break;
        }
    }
    std::vector<LocalClock> clocks;
    for (const LocalTimeType* type : sequence) {
        if (!type->isDaylight)
            standard = type->utcOffset;
        // The saving is the offset minus the latest standard offset: standard 3600 and daylight
        // 7200 give 3600. With no standard type anywhere, one hour is assumed.
        const std::int32_t saving = type->isDaylight ? type->utcOffset - standard.value_or(type->utcOffset - 3600) : 0;
        // A negative saving (Dublin's winter time) is reported as standard time of another offset.
        clocks.push_back({type->utcOffset, std::max(0, saving)});
    }
    return clocks;
}

}  // namespace

ZoneRules ZoneRules::decode(std::string_view tzif)
{
    ByteReader reader(tzif);
    Header header = readHeader(reader, 4);
    Block block;
    if (header.version == 0) {
        block = readBlock(reader, header, 4);
    } else {
        // Version 2 and later repeat the data with 64-bit instants, then give the footer.
        reader.take(header.blockSize(4));
        header = readHeader(reader, 8);
        block = readBlock(reader, header, 8);
    }

    ZoneRules rules;
    const std::vector<LocalClock> clocks = clocksOf(block);
    rules.initial_ = clocks[0];
    LocalClock current = rules.initial_;
    // clocks has one entry more than there are transitions. A transition to a type with an equal
    // clock adds no change.
    for (std::size_t i = 0; i < block.times.size(); ++i) {
        if (clocks[i + 1] == current)
            continue;
        current = clocks[i + 1];
        rules.changes_.push_back({block.times[i], current});
    }

    if (header.version != 0) {
        if (reader.byte() != '\n')
            throw ZoneInfoDataError("no footer");
        const std::string_view rest = reader.take(reader.remaining());
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            throw ZoneInfoDataError("unterminated footer");
        const std::string_view footer = rest.substr(0, end);
        // An empty footer leaves no rule after the last listed change.
        if (!footer.empty()) {
            rules.footer_ = PosixTimeZoneRule::parse(footer);
            if (!rules.footer_)
                throw ZoneInfoDataError("unreadable footer rule \"" + std::string(footer) + "\"");
        }
    }
    return rules;
}

LocalClock ZoneRules::clockAt(std::int64_t instant) const
{
    if (footerApplies(instant))
        return footer_->clockAt(instant);
    // upper_bound finds the first change strictly after `instant`. With changes at 100 and 200,
    // both 150 and 100 get the change at 100, and 99 gets the initial clock.
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), instant,
                                        [](std::int64_t at, const ClockChange& change) { return at < change.at; });
    return after == changes_.begin() ? initial_ : std::prev(after)->clock;
}

std::optional<ClockChange> ZoneRules::changeAfter(std::int64_t instant) const
{
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), instant,
                                        [](std::int64_t at, const ClockChange& change) { return at < change.at; });
    // A listed change wins, and the footer is asked only past the last one.
    if (after != changes_.end())
        return *after;
    return footer_ ? footer_->changeAfter(instant) : std::nullopt;
}

std::optional<ClockChange> ZoneRules::changeAtOrBefore(std::int64_t instant) const
{
    if (footerApplies(instant)) {
        const auto change = footer_->changeAtOrBefore(instant);
        // The footer's change counts only when it is later than the last listed change; otherwise
        // the search of the listed changes below answers.
        if (change && (changes_.empty() || change->at > changes_.back().at))
            return change;
    }
    const auto after = std::upper_bound(changes_.begin(), changes_.end(), instant,
                                        [](std::int64_t at, const ClockChange& change) { return at < change.at; });
    return after == changes_.begin() ? std::nullopt : std::optional(*std::prev(after));
}

}  // namespace zelmor
