// Preference synchronisation: local changes go up with their revision, the account's come down.
#include "link/DesktopAccountViewModel.h"

#include "async/TaskContext.h"
#include "async/WithOwner.h"
#include "link/DesktopAccountMessages.h"
#include "link/ServerPrayerPreferences.h"

namespace zelmor {

void DesktopAccountViewModel::queuePreferenceSync()
{
    // Changes made while not linked are never uploaded.
    if (!status->isLinked())
        return;
    pendingPreferenceRequest_ = serverPrayerPreferences(settings_);
    ++preferenceRevision_;
    if (preferenceSyncTask_)
        return;  // the running upload, or the refresh loop it waits in, takes the new request up
    const std::int64_t taskID = ++preferenceSyncTaskID_;
    preferenceSyncTask_ = tasks_.spawn(uploadPreferences(weak_from_this(), taskID));
}

Task<void> DesktopAccountViewModel::uploadPreferences(Weak weak, std::int64_t taskID)
{
    if (weak.expired())
        co_return;
    co_await syncPreferences(weak);

    const auto stillPending = withOwner(weak, [](const DesktopAccountViewModel& self) {
        return self.pendingPreferenceRequest_.has_value() && !isCancelled();
    });
    if (!stillPending)
        co_return;
    // Each linked answer of the refresh loop uploads the request again.
    if (*stillPending)
        co_await requestRealtimeRefresh(weak);

    withOwner(weak, [&](DesktopAccountViewModel& self) {
        if (self.preferenceSyncTaskID_ == taskID)
            self.preferenceSyncTask_ = {};
    });
}

Task<void> DesktopAccountViewModel::syncPreferences(Weak weak)
{
    // One upload loop at a time: the running one takes the newest request up.
    const auto startsLoop = withOwner(weak, [](DesktopAccountViewModel& self) {
        return !std::exchange(self.preferenceSyncRunning_, true);
    });
    if (!startsLoop.value_or(false))
        co_return;

    for (;;) {
        struct Upload {
            PreferenceRequest request;
            std::int64_t revision;
            std::int64_t generation;
            std::shared_ptr<DesktopLinkClientProviding> client;
        };
        auto next = withOwner(weak, [](const DesktopAccountViewModel& self) -> std::optional<Upload> {
            if (!self.pendingPreferenceRequest_ || !self.status->isLinked())
                return std::nullopt;
            return Upload{*self.pendingPreferenceRequest_, self.preferenceRevision_, self.generation.get(),
                          self.client_};
        });
        if (!next)
            co_return;
        if (!*next)
            break;  // nothing left to send
        Upload upload = std::move(**next);

        std::optional<DesktopPrayerPreferences> answer;
        std::exception_ptr failure;
        try {
            answer = co_await upload.client->updateDesktopPrayerPreferences(std::move(upload.request));
        } catch (...) {
            failure = std::current_exception();
        }

        const auto anotherPass = withOwner(weak, [&](DesktopAccountViewModel& self) {
            const bool current =
                !isCancelled() && self.generation.get() == upload.generation && self.status->isLinked();
            if (failure) {
                // The request stays pending for the next attempt.
                if (current && !isCancellationFailure(failure))
                    self.errorMessage.set(std::string(DesktopAccountMessage::syncPending));
                return false;
            }
            if (!current)
                return false;
            // An answer to an outdated request would overwrite a newer local change.
            if (self.preferenceRevision_ != upload.revision)
                return true;
            applyServerPrayerPreferences(self.settings_, *answer);
            self.pendingPreferenceRequest_.reset();
            self.lastSyncedAt.set(self.wallClock_.now());
            self.errorMessage.set(std::nullopt);
            if (self.onRemotePreferencesApplied)
                self.onRemotePreferencesApplied();
            return true;
        });
        if (!anotherPass)
            co_return;
        if (!*anotherPass)
            break;
    }
    withOwner(weak, [](DesktopAccountViewModel& self) { self.preferenceSyncRunning_ = false; });
}

Task<void> DesktopAccountViewModel::applyRemotePreferences(Weak weak, DesktopPrayerPreferences preferences)
{
    const auto written = withOwner(weak, [&](DesktopAccountViewModel& self) {
        if (self.pendingPreferenceRequest_)
            return false;
        applyServerPrayerPreferences(self.settings_, preferences);
        self.lastSyncedAt.set(self.wallClock_.now());
        if (self.onRemotePreferencesApplied)
            self.onRemotePreferencesApplied();
        return true;
    });
    if (!written || *written)
        co_return;
    // The local change reaches the server first; the server's answer to it is what gets written.
    co_await syncPreferences(weak);
}

}  // namespace zelmor
