/*
 * Adapts ZoneRules to ICU's BasicTimeZone. Each ICU query is taken to whole seconds and answered
 * either from the rules' clock at an instant or from clockAtWallTime for local wall times. The
 * resulting LocalClock is then split into ICU's standard and daylight parts in milliseconds.
 * Wall-time lookup walks the changes around the given time and resolves skipped or doubled times
 * with ICU's option bits. Transition queries map onto the rules' change searches, and the rule
 * list is built on first use and cached.
 */
#include "core/ZoneRulesTimeZone.h"

#include "platform/timezones/CivilDays.h"

#include <unicode/calendar.h>
#include <unicode/tztrans.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace zelmor {

namespace {

// ICU hands in instants far outside any calendar's range at times; beyond about a million years
// every instant reads as that bound, which keeps the arithmetic exact.
constexpr double largestSeconds = 3.0e13;

std::int64_t floorSeconds(UDate milliseconds)
{
    // NaN maps to second 0, and the clamp keeps infinities and huge values inside the int64 range
    // before the cast.
    if (std::isnan(milliseconds))
        return 0;
    // Floor, not truncation: -1500 ms gives -2 s, so an instant just before a change at -1 s stays
    // with the earlier clock.
    return static_cast<std::int64_t>(std::clamp(std::floor(milliseconds / 1000.0), -largestSeconds, largestSeconds));
}

std::int64_t ceilSeconds(UDate milliseconds)
{
    if (std::isnan(milliseconds))
        return 0;
    return static_cast<std::int64_t>(std::clamp(std::ceil(milliseconds / 1000.0), -largestSeconds, largestSeconds));
}

void split(const LocalClock& clock, int32_t& rawOffset, int32_t& dstOffset)
{
    // ICU splits the total offset into a standard part and a daylight part, both in milliseconds:
    // utcOffset 7200 with daylightSaving 3600 gives raw 3600000 and dst 3600000.
    rawOffset = (clock.utcOffset - clock.daylightSaving) * 1000;
    dstOffset = clock.daylightSaving * 1000;
}

// ICU's local-time options: the low two bits prefer standard (1) or daylight (3) time, the next
// two the clock before (UCAL_TZ_LOCAL_FORMER) or after (UCAL_TZ_LOCAL_LATTER) the change.
LocalClock chosen(const LocalClock& before, const LocalClock& after, int option)
{
    const bool beforeIsDaylight = before.daylightSaving != 0;
    const bool afterIsDaylight = after.daylightSaving != 0;
    // The standard-or-daylight bits decide only when exactly one of the two clocks is daylight
    // time; in every other case the former-or-latter bits choose.
    if (beforeIsDaylight != afterIsDaylight) {
        if ((option & 0x03) == 0x01)
            return beforeIsDaylight ? after : before;
        if ((option & 0x03) == 0x03)
            return beforeIsDaylight ? before : after;
    }
    return (option & 0x0C) == UCAL_TZ_LOCAL_LATTER ? after : before;
}

}  // namespace

ZoneRulesTimeZone::ZoneRulesTimeZone(const icu::UnicodeString& identifier, std::shared_ptr<const ZoneRules> rules)
    : icu::BasicTimeZone(identifier), rules_(std::move(rules))
{
}

ZoneRulesTimeZone::ZoneRulesTimeZone(const ZoneRulesTimeZone& other)
    : icu::BasicTimeZone(other), rules_(other.rules_), ruleList_(other.ruleList_)
{
}

ZoneRulesTimeZone::~ZoneRulesTimeZone() = default;

ZoneRulesTimeZone* ZoneRulesTimeZone::clone() const
{
    return new ZoneRulesTimeZone(*this);
}

bool ZoneRulesTimeZone::operator==(const icu::TimeZone& other) const
{
    return icu::TimeZone::operator==(other) && hasSameRules(other);
}

UBool ZoneRulesTimeZone::hasSameRules(const icu::TimeZone& other) const
{
    const auto* zone = dynamic_cast<const ZoneRulesTimeZone*>(&other);
    return zone && (zone->rules_ == rules_ || *zone->rules_ == *rules_);
}

LocalClock ZoneRulesTimeZone::clockAtWallTime(std::int64_t wallTime, int nonExistingTimeOpt,
                                              int duplicatedTimeOpt) const
{
    // Every clock that could show this wall time is in force within a day and a half of it.
    constexpr std::int64_t window = 36 * 3600;
    // Changes are walked in order from the clock in force at the window's start; `from` and
    // `clock` describe the interval that ends at the next change.
    LocalClock clock = rules_->clockAt(wallTime - window);
    std::int64_t from = std::numeric_limits<std::int64_t>::min();
    std::optional<LocalClock> valid;
    for (auto change = rules_->changeAfter(wallTime - window);; change = rules_->changeAfter(change->at)) {
        const std::int64_t until = change ? change->at : std::numeric_limits<std::int64_t>::max();
        // The instant this wall time would denote if the current clock were in force.
        const std::int64_t instant = wallTime - clock.utcOffset;
        // The first clock whose own interval [from, until) contains that instant reads the wall
        // time unambiguously, but the walk goes on to look for a skipped or doubled range.
        if (!valid && instant >= from && instant < until)
            valid = clock;
        if (!change || change->at > wallTime + window)
            break;
        // Between the change's wall times before and after it lie the skipped or the doubled ones.
        const std::int64_t low = change->at + std::min(clock.utcOffset, change->clock.utcOffset);
        const std::int64_t high = change->at + std::max(clock.utcOffset, change->clock.utcOffset);
        // Example: a change at T from +3600 to +7200 gives low T+3600 and high T+7200; wall times
        // in that hour never occur, while the reverse change makes the same hour occur twice.
        if (wallTime >= low && wallTime < high) {
            const bool skipped = change->clock.utcOffset > clock.utcOffset;
            return chosen(clock, change->clock, skipped ? nonExistingTimeOpt : duplicatedTimeOpt);
        }
        from = change->at;
        clock = change->clock;
    }
    // With no skipped or doubled range in the window, the first fitting clock wins; if none
    // fitted, the clock reached at the end of the walk is used.
    return valid.value_or(clock);
}

void ZoneRulesTimeZone::getOffset(UDate date, UBool local, int32_t& rawOffset, int32_t& dstOffset,
                                  UErrorCode& status) const
{
    if (U_FAILURE(status))
        return;
    // Like ICU's own zones: a skipped wall time is read with the clock before the change, a
    // doubled one with the clock after it.
    split(local ? clockAtWallTime(floorSeconds(date), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER)
                : rules_->clockAt(floorSeconds(date)),
          rawOffset, dstOffset);
}

void ZoneRulesTimeZone::getOffsetFromLocal(UDate date, UTimeZoneLocalOption nonExistingTimeOpt,
                                           UTimeZoneLocalOption duplicatedTimeOpt, int32_t& rawOffset,
                                           int32_t& dstOffset, UErrorCode& status) const
{
    if (U_FAILURE(status))
        return;
    split(clockAtWallTime(floorSeconds(date), nonExistingTimeOpt, duplicatedTimeOpt), rawOffset, dstOffset);
}

int32_t ZoneRulesTimeZone::getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                                     int32_t millis, UErrorCode& status) const
{
    if (U_FAILURE(status))
        return 0;
    // The month is 0-based here; any value outside 0 to 11 sets an illegal-argument status and
    // returns offset 0.
    if (month < 0 || month > 11) {
        status = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }
    (void)dayOfWeek;
    // Era 0 counts years backwards before year 1: era 0 year 1 becomes civil year 0, and year 5
    // becomes -4.
    const std::int64_t civilYear = era == 0 ? 1 - static_cast<std::int64_t>(year) : year;
    // Days since the epoch for the 1-based month, in milliseconds, plus the time of day give the
    // wall time expressed as if it were UTC.
    const double wallTime = static_cast<double>(daysFromCivil(civilYear, month + 1, day)) * 86400000.0 + millis;
    // ICU's own zones read these fields preferring daylight time when skipped, standard when doubled.
    const LocalClock clock = clockAtWallTime(floorSeconds(wallTime), UCAL_TZ_LOCAL_DAYLIGHT_FORMER,
                                             UCAL_TZ_LOCAL_STANDARD_FORMER);
    return clock.utcOffset * 1000;
}

int32_t ZoneRulesTimeZone::getOffset(uint8_t era, int32_t year, int32_t month, int32_t day, uint8_t dayOfWeek,
                                     int32_t millis, int32_t monthLength, UErrorCode& status) const
{
    // A month length outside 28 to 31 becomes a failed status, which the delegate answers with 0.
    if (U_SUCCESS(status) && (monthLength < 28 || monthLength > 31))
        status = U_ILLEGAL_ARGUMENT_ERROR;
    return getOffset(era, year, month, day, dayOfWeek, millis, status);
}

void ZoneRulesTimeZone::setRawOffset(int32_t) {}

int32_t ZoneRulesTimeZone::getRawOffset() const
{
    const LocalClock clock = rules_->clockAt(floorSeconds(icu::Calendar::getNow()));
    return (clock.utcOffset - clock.daylightSaving) * 1000;
}

UBool ZoneRulesTimeZone::useDaylightTime() const
{
    const std::int64_t now = floorSeconds(icu::Calendar::getNow());
    // The year is taken from the UTC date of now, and the scan covers that UTC year from its first
    // second up to the next year's.
    const std::int64_t year = civilFromDays(floorDivide(now, 86400)).year;
    const std::int64_t start = daysFromCivil(year, 1, 1) * 86400;
    const std::int64_t end = daysFromCivil(year + 1, 1, 1) * 86400;
    // Daylight time already in force at the start of the year counts, even when no change within
    // the year brings it.
    if (rules_->clockAt(start).daylightSaving != 0)
        return true;
    for (auto change = rules_->changeAfter(start); change && change->at < end; change = rules_->changeAfter(change->at))
        if (change->clock.daylightSaving != 0)
            return true;
    return false;
}

UBool ZoneRulesTimeZone::inDaylightTime(UDate date, UErrorCode& status) const
{
    if (U_FAILURE(status))
        return false;
    return rules_->clockAt(floorSeconds(date)).daylightSaving != 0;
}

bool ZoneRulesTimeZone::fillTransition(const std::optional<ClockChange>& change,
                                       icu::TimeZoneTransition& result) const
{
    if (!change)
        return false;
    const LocalClock before = rules_->clockAt(change->at - 1);
    const LocalClock& after = change->clock;
    result.setTime(static_cast<UDate>(change->at) * 1000.0);
    result.adoptFrom(new icu::InitialTimeZoneRule(icu::UnicodeString(), (before.utcOffset - before.daylightSaving) * 1000,
                                                  before.daylightSaving * 1000));
    result.adoptTo(new icu::InitialTimeZoneRule(icu::UnicodeString(), (after.utcOffset - after.daylightSaving) * 1000,
                                                after.daylightSaving * 1000));
    return true;
}

// Exclusive means strictly after base's second: base 1500 ms floors to 1 s, and a change at 1 s is
// earlier than base anyway.
UBool ZoneRulesTimeZone::getNextTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const
{
    // Changes fall on whole seconds: "at or after" base is "after" the second before its ceiling.
    return fillTransition(rules_->changeAfter(inclusive ? ceilSeconds(base) - 1 : floorSeconds(base)), result);
}

UBool ZoneRulesTimeZone::getPreviousTransition(UDate base, UBool inclusive, icu::TimeZoneTransition& result) const
{
    // Inclusive keeps a change at floor(base); exclusive needs one strictly before base, so base
    // 2000 ms gives 2 - 1 = 1 s and a change at 2 s is left out.
    return fillTransition(rules_->changeAtOrBefore(inclusive ? floorSeconds(base) : ceilSeconds(base) - 1), result);
}

const ZoneRulesTimeZone::RuleList& ZoneRulesTimeZone::ruleList() const
{
    // Built once and kept in a mutable member; zones made with the copy constructor share the list
    // already built.
    if (ruleList_)
        return *ruleList_;
    auto list = std::make_shared<RuleList>();
    const LocalClock initial = rules_->initialClock();
    list->initial = std::make_unique<icu::InitialTimeZoneRule>(
        icu::UnicodeString(), (initial.utcOffset - initial.daylightSaving) * 1000, initial.daylightSaving * 1000);
    constexpr std::int64_t horizon = 4133980800;  // 2101-01-01T00:00:00Z
    // Starts are grouped by the (offset, daylight) pair of the clock they switch to, so each
    // distinct clock becomes one array rule holding all its start times in milliseconds.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<UDate>> startsByClock;
    const auto& listed = rules_->listedChanges();
    for (const ClockChange& change : listed)
        startsByClock[{change.clock.utcOffset, change.clock.daylightSaving}].push_back(change.at * 1000.0);
    // The footer's changes from the last listed one (or 1970) on.
    const std::int64_t footerStart = listed.empty() ? 0 : std::max<std::int64_t>(listed.back().at, 0);
    for (auto change = rules_->changeAfter(footerStart); change && change->at < horizon;
         change = rules_->changeAfter(change->at))
        startsByClock[{change->clock.utcOffset, change->clock.daylightSaving}].push_back(change->at * 1000.0);
    for (const auto& [clock, starts] : startsByClock)
        list->transitions.push_back(std::make_unique<icu::TimeArrayTimeZoneRule>(
            icu::UnicodeString(), (clock.first - clock.second) * 1000, clock.second * 1000, starts.data(),
            static_cast<int32_t>(starts.size()), icu::DateTimeRule::UTC_TIME));
    ruleList_ = std::move(list);
    return *ruleList_;
}

int32_t ZoneRulesTimeZone::countTransitionRules(UErrorCode& status) const
{
    if (U_FAILURE(status))
        return 0;
    return static_cast<int32_t>(ruleList().transitions.size());
}

void ZoneRulesTimeZone::getTimeZoneRules(const icu::InitialTimeZoneRule*& initial,
                                         const icu::TimeZoneRule* trsrules[], int32_t& trscount,
                                         UErrorCode& status) const
{
    if (U_FAILURE(status))
        return;
    const RuleList& list = ruleList();
    initial = list.initial.get();
    int32_t count = 0;
    // Copies at most trscount pointers and reports how many were copied; the pointers refer to
    // rules owned by the cached list.
    for (const auto& rule : list.transitions) {
        if (count >= trscount)
            break;
        trsrules[count++] = rule.get();
    }
    trscount = count;
}

UClassID ZoneRulesTimeZone::getStaticClassID()
{
    // The address of this function-local static is distinct from every other object's, which makes
    // it usable as the class ID.
    static char classID = 0;
    return &classID;
}

UClassID ZoneRulesTimeZone::getDynamicClassID() const
{
    return getStaticClassID();
}

}  // namespace zelmor
