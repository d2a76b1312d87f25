#pragma once

#include "core/DailyPrayerSchedule.h"
#include "core/PrayerInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// One moment of the day as every countdown, subtitle and highlight sees it: derived once from
// today's and tomorrow's schedules and a "now" (seconds since the Unix epoch). A plain value.
struct PrayerTimelineValues {
    double now = 0;
    // Today's six prayers in schedule order; empty without a schedule for today.
    std::vector<PrayerInfo> prayers;
    // The last of today's prayers at or before `now`.
    std::optional<PrayerInfo> currentPrayer;
    // The kind shown as current: Isha before today's Fajr, none without today's schedule.
    std::optional<PrayerInfo::Kind> displayCurrentKind;
    // The first prayer after `now`, today's first, then tomorrow's.
    std::optional<PrayerInfo> nextPrayer;

    PrayerTimelineValues() = default;
    PrayerTimelineValues(const std::optional<DailyPrayerSchedule>& schedule,
                         const std::optional<DailyPrayerSchedule>& nextSchedule, double now);

    // The row the detail page marks: the current kind, but Sunrise only in the first half of the
    // morning (none in the second half).
    std::optional<PrayerInfo::Kind> highlightedKind() const;

    // The pill's countdown to the next prayer at minute precision; "--:--" without one.
    std::string countdownText() const;
    // The panel's subtitle: "Asr in 2h 5m", the name alone when no time is left, empty without a
    // next prayer.
    std::string nextPrayerHeadline() const;

    friend bool operator==(const PrayerTimelineValues&, const PrayerTimelineValues&) = default;
};

}  // namespace zelmor
