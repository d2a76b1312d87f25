/*
 * Derives what the panel shows at one moment from today's and tomorrow's schedules. The current
 * prayer comes from a search backward through today's prayers, and the next from a search forward
 * that falls back to tomorrow's. The countdown, headline and highlight then read only these stored
 * fields.
 */
#include "notch/PrayerTimelineValues.h"

#include "notch/NotchTexts.h"

#include <algorithm>

namespace zelmor {

namespace {

std::optional<PrayerInfo> firstAfter(const std::vector<PrayerInfo>& prayers, double now)
{
    // Strictly after `now`: a prayer at exactly `now` counts as current, not next.
    const auto found = std::find_if(prayers.begin(), prayers.end(), [now](const PrayerInfo& p) { return p.time > now; });
    return found == prayers.end() ? std::nullopt : std::optional(*found);
}

}  // namespace

PrayerTimelineValues::PrayerTimelineValues(const std::optional<DailyPrayerSchedule>& schedule,
                                           const std::optional<DailyPrayerSchedule>& nextSchedule, double now)
    : now(now)
{
    if (schedule)
        prayers = schedule->prayers;
    // Searching from the end of the schedule order finds the last prayer whose time is at or
    // before `now`.
    const auto current = std::find_if(prayers.rbegin(), prayers.rend(), [now](const PrayerInfo& p) { return p.time <= now; });
    if (current != prayers.rend())
        currentPrayer = *current;
    // Before today's first prayer there is no current prayer. If today's schedule exists, Isha is
    // still displayed.
    if (currentPrayer)
        displayCurrentKind = currentPrayer->id;
    else if (schedule)
        displayCurrentKind = PrayerInfo::Kind::isha;
    nextPrayer = firstAfter(prayers, now);
    // Tomorrow's prayers are searched only when none of today's lies after `now`.
    if (!nextPrayer && nextSchedule)
        nextPrayer = firstAfter(nextSchedule->prayers, now);
}

std::optional<PrayerInfo::Kind> PrayerTimelineValues::highlightedKind() const
{
    if (!currentPrayer)
        return std::nullopt;
    if (currentPrayer->id != PrayerInfo::Kind::sunrise)
        return currentPrayer->id;
    const auto dhuhr = std::find_if(prayers.begin(), prayers.end(),
                                    [](const PrayerInfo& p) { return p.id == PrayerInfo::Kind::dhuhr; });
    // Without Dhuhr in today's list, Sunrise stays highlighted for the rest of the day.
    if (dhuhr == prayers.end())
        return PrayerInfo::Kind::sunrise;
    // With Sunrise at 6:00 and Dhuhr at 12:00, the midpoint is 9:00. At 8:59 Sunrise is
    // highlighted; from 9:00 nothing is.
    const double midpoint = currentPrayer->time + (dhuhr->time - currentPrayer->time) * 0.5;
    return now < midpoint ? std::optional(PrayerInfo::Kind::sunrise) : std::nullopt;
}

std::string PrayerTimelineValues::countdownText() const
{
    if (!nextPrayer)
        return std::string(emptyClockText);
    // When compactDurationText gives nothing, the empty clock text is shown as well.
    return compactDurationText(nextPrayer->time - now).value_or(std::string(emptyClockText));
}

std::string PrayerTimelineValues::nextPrayerHeadline() const
{
    if (!nextPrayer)
        return {};
    const double remaining = nextPrayer->time - now;
    std::string headline(displayName(nextPrayer->id));
    if (remaining > 0) {
        // The " in ..." suffix is added only when a duration text results.
        if (const auto duration = compactDurationText(remaining))
            headline += " in " + *duration;
    }
    return headline;
}

}  // namespace zelmor
