/*
 * Turns computed schedules into the sorted list of notification requests. Each enabled prayer
 * yields up to two requests built by makeRequest, whose title is always the built-in one and whose
 * body is the server's when selectServerCopy picks one for the request's identifier.
 */
#include "reminders/PrayerNotificationPlanning.h"

#include "reminders/PrayerNotificationCopySelection.h"
#include "reminders/PrayerNotificationFallbackCopy.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double secondsPerMinute = 60;

double earlyLeadMinutes(PrayerInfo::Kind kind)
{
    // The lead in minutes is 25 for Maghrib and 15 for every other kind, so a prayer at T gets its
    // early trigger at T - 1500 s or T - 900 s.
    return kind == PrayerInfo::Kind::maghrib ? 25 : 15;
}

// Bundles the per-call arguments by reference; it lives only for one buildNotificationRequests
// call.
struct PlanningContext {
    const TimeZone& timeZone;
    bool use24HourClock;
    const std::optional<PrayerNotificationCopyPayload>& copy;
};

PrayerNotificationRequest makeRequest(const PlanningContext& context, const PrayerInfo& prayer, std::string_view day,
                                      PrayerNotificationRequestKind kind, double triggerDate)
{
    const bool early = kind == PrayerNotificationRequestKind::before15;
    PrayerNotificationCopy text =
        early ? fallbackBefore15Copy(prayer.id, prayer.time, context.timeZone, context.use24HourClock)
              : fallbackStartCopy(prayer.id, prayer.time, context.timeZone);
    // The identifier is built first because the server copy is chosen by it.
    std::string identifier = prayerNotificationIdentifier(day, prayer.id, kind);
    std::optional<std::string> serverBody =
        selectServerCopy(identifier, prayer.id, prayer.time, context.timeZone, kind, context.copy);
    return PrayerNotificationRequest{
        .identifier = std::move(identifier),
        .triggerDate = triggerDate,
        .title = std::move(text.title),
        .body = serverBody ? std::move(*serverBody) : std::move(text.body),
    };
}

}  // namespace

std::vector<PrayerNotificationRequest> buildNotificationRequests(
    std::span<const DailyPrayerSchedule> schedules, const TimeZone& timeZone,
    const PrayerNotificationPreferences& preferences, bool use24HourClock,
    const std::optional<PrayerNotificationCopyPayload>& copy, double now)
{
    // With the master switch off nothing is planned, whatever the per-prayer switches say.
    if (!preferences.masterEnabled)
        return {};
    const PlanningContext context{timeZone, use24HourClock, copy};
    const Calendar calendar = Calendar::gregorian(timeZone);
    std::vector<PrayerNotificationRequest> requests;
    for (const DailyPrayerSchedule& schedule : schedules) {
        for (const PrayerInfo& prayer : schedule.prayers) {
            if (prayer.id == PrayerInfo::Kind::sunrise || !preferences.isEnabled(prayer.id))
                continue;
            // Only triggers strictly later than now; the early one comes before the prayer.
            const bool upcoming = prayer.time > now;
            if (!upcoming)
                continue;
            const std::string day = prayerNotificationDay(calendar, prayer.time);
            requests.push_back(makeRequest(context, prayer, day, PrayerNotificationRequestKind::start, prayer.time));
            // When now lies inside the lead, for example 10 minutes before a Fajr, only the
            // at-time request is kept.
            const double earlyTrigger = prayer.time - earlyLeadMinutes(prayer.id) * secondsPerMinute;
            if (earlyTrigger > now)
                requests.push_back(
                    makeRequest(context, prayer, day, PrayerNotificationRequestKind::before15, earlyTrigger));
        }
    }
    // The start request is pushed before its own early one, so only this sort puts the early one
    // first.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.triggerDate < b.triggerDate; });
    return requests;
}

}  // namespace zelmor
