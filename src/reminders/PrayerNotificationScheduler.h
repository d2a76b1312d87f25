#pragma once

#include "async/Executor.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "reminders/PrayerNotificationCopyStore.h"
#include "reminders/PrayerNotificationScheduling.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zelmor {

// Keeps the notification centre's pending requests of this application (those whose identifier
// begins with the prefix) equal to the newest plan, asks for permission, and, as the centre's
// delegate, shows notifications while the application runs and opens the panel on a click.
//
// Runs are serialised: each waits for the one before it, and a run superseded by a newer call stops
// after its next suspension, so the requests left pending are always those of the newest call.
// Main thread only; held in a shared_ptr, which its tasks hold weakly.
class PrayerNotificationScheduler final : public PrayerNotificationScheduling,
                                          public UserNotificationCenterDelegate,
                                          public std::enable_shared_from_this<PrayerNotificationScheduler> {
public:
    // The copy store, when given, must outlive the scheduler.
    PrayerNotificationScheduler(Executor& executor, UserNotificationCenter& center,
                                PrayerNotificationCopyStore* copyStore);

    // A click on one of this application's notifications.
    std::function<void()> onOpenPanel;
    // Brings the application forward before permission is asked.
    std::function<void()> onActivateApplication;

    void reschedule(const std::vector<DailyPrayerSchedule>& schedules, const TimeZone& timeZone,
                    const PrayerNotificationPreferences& preferences, bool use24HourClock, double now) override;
    Task<bool> requestAuthorization() override;

    void willPresentNotification(const NotificationRequest& request,
                                 std::function<void(unsigned options)> completionHandler) override;
    void didReceiveNotificationResponse(const NotificationResponse& response,
                                        std::function<void()> completionHandler) override;

private:
    struct Plan {
        std::vector<DailyPrayerSchedule> schedules;
        TimeZone timeZone;
        PrayerNotificationPreferences preferences;
        bool use24HourClock;
        double now;
    };

    static Task<> performReschedule(std::weak_ptr<PrayerNotificationScheduler> self, TaskHandle<> previous,
                                    std::uint64_t generation, Plan plan);
    // The scheduler while it exists and no newer call superseded this run.
    static std::shared_ptr<PrayerNotificationScheduler> current(const std::weak_ptr<PrayerNotificationScheduler>& self,
                                                                std::uint64_t generation);
    std::optional<PrayerNotificationCopyPayload> cachedCopy() const;

    Executor& executor_;
    UserNotificationCenter& center_;
    PrayerNotificationCopyStore* copyStore_;
    std::uint64_t generation_ = 0;
    TaskHandle<> lastRun_;
};

}  // namespace zelmor
