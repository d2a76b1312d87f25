/*
 * reschedule() stores a copy of each call's arguments in `reschedules`. requestAuthorization()
 * counts the request, then either answers `autoGrant` at once or parks its completion in
 * `pendingAuthorizations`, where the test resolves it later to let the awaiting task go on.
 */
#pragma once

#include "async/Completion.h"
#include "reminders/PrayerNotificationScheduling.h"

#include <optional>
#include <vector>

namespace zelmor {

// Remembers every reschedule; answers permission requests at once with `autoGrant`, or when the
// test says.
class RecordingNotificationScheduler final : public PrayerNotificationScheduling {
public:
    struct Reschedule {
        std::vector<DailyPrayerSchedule> schedules;
        TimeZone timeZone;
        PrayerNotificationPreferences preferences;
        bool use24HourClock;
        double now;
    };

    void reschedule(const std::vector<DailyPrayerSchedule>& schedules, const TimeZone& timeZone,
                    const PrayerNotificationPreferences& preferences, bool use24HourClock, double now) override
    {
        // The schedules and preferences are copied into the record, so later changes by the caller
        // leave it as it was.
        reschedules.push_back({schedules, timeZone, preferences, use24HourClock, now});
    }

    Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        // Read per request: setting `autoGrant` later does not answer a request already held.
        if (autoGrant)
            co_return *autoGrant;
        const auto hold = [this](Completion<bool> completion) { pendingAuthorizations.push_back(std::move(completion)); };
        co_return co_await suspendUntil<bool>(hold);
    }

    std::vector<Reschedule> reschedules;
    std::optional<bool> autoGrant;
    std::vector<Completion<bool>> pendingAuthorizations;
    int authorizationRequests = 0;
};

}  // namespace zelmor
