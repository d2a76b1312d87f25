#pragma once

#include "platform/timezones/PosixTimeZoneRule.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zelmor {

// The bytes are not a TZif file this reader takes.
struct ZoneInfoDataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The clock rules of one zone as a TZif file of the tz database gives them (RFC 8536, versions 1
// to 4): the clock before the first transition, the listed transitions and, after the last one,
// the footer's rule. Instants are whole seconds since the Unix epoch. Immutable; any thread.
class ZoneRules {
public:
    // Throws ZoneInfoDataError. Files with leap-second records ("right/" zones) are refused:
    // their instants do not count seconds the way the rest of the application does.
    static ZoneRules decode(std::string_view tzif);

    LocalClock clockAt(std::int64_t instant) const;
    // The first change of the clock after `instant`, and the last one at or before it. A
    // transition that changes neither the offset nor the daylight-saving part is no change.
    std::optional<ClockChange> changeAfter(std::int64_t instant) const;
    std::optional<ClockChange> changeAtOrBefore(std::int64_t instant) const;

    LocalClock initialClock() const { return initial_; }
    // The changes the file lists, in order; the footer's rule follows the last of them.
    const std::vector<ClockChange>& listedChanges() const { return changes_; }
    const std::optional<PosixTimeZoneRule>& footer() const { return footer_; }

    friend bool operator==(const ZoneRules&, const ZoneRules&) = default;

private:
    bool footerApplies(std::int64_t instant) const
    {
        return footer_ && (changes_.empty() || instant > changes_.back().at);
    }

    LocalClock initial_;
    std::vector<ClockChange> changes_;
    std::optional<PosixTimeZoneRule> footer_;
};

}  // namespace zelmor
