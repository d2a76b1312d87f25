#pragma once

#include "platform/timezones/ZoneRules.h"

#include <unicode/basictz.h>
#include <unicode/tzrule.h>

#include <memory>
#include <vector>

namespace zelmor {

// An ICU time zone whose clock comes from rules of the system's tzdata rather than from ICU's
// built-in copy, so that ICU calendars and formatters work with current rules unchanged.
// Instants in ICU's milliseconds are taken to whole seconds; offsets are whole seconds.
//
// Like every ICU zone, one object is used by one thread at a time (the rule list of
// getTimeZoneRules is made on first use); clones share the immutable rules.
class ZoneRulesTimeZone : public icu::BasicTimeZone {
public:
    ZoneRulesTimeZone(const icu::UnicodeString& identifier, std::shared_ptr<const ZoneRules> rules);
    ZoneRulesTimeZone(const ZoneRulesTimeZone& other);
    ~ZoneRulesTimeZone() override;

    ZoneRulesTimeZone* clone() const override;
    bool operator==(const icu::TimeZone& other) const override;
    UBool hasSameRules(const icu::TimeZone& other) const override;

    void getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                   UErrorCode& status) const override;
    // A wall time skipped by a change, or one that comes twice, is read as the options say.
    void getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                            UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset, int32_t& dstOffset,
                            UErrorCode& status) const override;
    // The offset at a local wall time given in fields (month from 0), as ICU's own zones read it.
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      UErrorCode& status) const override;
    int32_t getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek, int32_t millis,
                      int32_t monthLength, UErrorCode& status) const override;

    // Rules of the tz database cannot be shifted: setting a raw offset does nothing.
    void setRawOffset(int32_t offsetMillis) override;
    // The standard offset and the use of daylight-saving time as they are now (this year).
    int32_t getRawOffset() const override;
    UBool useDaylightTime() const override;
    UBool inDaylightTime(UDate date, UErrorCode& status) const override;

    UBool getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override;
    UBool getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const override;
    // The transitions as one array rule per clock, listed up to the end of 2100.
    int32_t countTransitionRules(UErrorCode& status) const override;
    void getTimeZoneRules(const icu::InitialTimeZoneRule*& initial, const icu::TimeZoneRule* trsrules[],
                          int32_t& trscount, UErrorCode& status) const override;

    static UClassID getStaticClassID();
    UClassID getDynamicClassID() const override;

private:
    struct RuleList {
        std::unique_ptr<icu::InitialTimeZoneRule> initial;
        std::vector<std::unique_ptr<icu::TimeArrayTimeZoneRule>> transitions;
    };

    LocalClock clockAtWallTime(std::int64_t wallTime, int nonExistingTimeOpt, int duplicatedTimeOpt) const;
    bool fillTransition(const std::optional<ClockChange>& change, icu::TimeZoneTransition& result) const;
    const RuleList& ruleList() const;

    std::shared_ptr<const ZoneRules> rules_;
    mutable std::shared_ptr<const RuleList> ruleList_;
};

}  // namespace zelmor
