#pragma once

#include "async/Executor.h"
#include "async/Task.h"
#include "async/TaskHandle.h"
#include "reminders/PrayerNotificationCopyFetching.h"
#include "settings/SettingsStore.h"

#include <functional>
#include <memory>
#include <optional>

namespace zelmor {

// Keeps the server's notification copy cached in the settings: one attempt at start (skipped
// while the last fetch is less than a refresh interval old), then a forced one every interval of
// real time, counted from the end of the previous attempt. Failures are logged and change
// nothing. Main thread only; held in a shared_ptr, which its task holds weakly.
class PrayerNotificationCopyStore : public std::enable_shared_from_this<PrayerNotificationCopyStore> {
public:
    PrayerNotificationCopyStore(Executor& executor, const WallClock& wallClock, PrayerNotificationCopyFetching& client,
                                SettingsStore& settings, double refreshInterval);
    PrayerNotificationCopyStore(const PrayerNotificationCopyStore&) = delete;
    PrayerNotificationCopyStore& operator=(const PrayerNotificationCopyStore&) = delete;

    // Called after a fetch that changed the stored document.
    std::function<void()> onCopyUpdated;

    SettingsStore& settings() const { return settings_; }

    // Starts the refresh loop unless it runs.
    void start();
    // Ends the loop; a fetch in flight is aborted and stores nothing.
    void stop();
    // One attempt. Never throws.
    Task<> refresh(bool force);

private:
    static Task<> runRefreshLoop(std::weak_ptr<PrayerNotificationCopyStore> self);
    static Task<> refreshing(std::weak_ptr<PrayerNotificationCopyStore> self, bool force);
    bool isFresh() const;
    void store(const PrayerNotificationCopyPayload& copy);

    Executor& executor_;
    const WallClock& wallClock_;
    PrayerNotificationCopyFetching& client_;
    SettingsStore& settings_;
    double refreshInterval_;
    TaskHandle<> refreshTask_;
};

}  // namespace zelmor
