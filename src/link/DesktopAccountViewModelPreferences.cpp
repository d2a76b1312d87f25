// Preference synchronisation: local changes go up with their revision, the account's come down.
#include "link/DesktopAccountViewModel.h"

#include "async/TaskContext.h"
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
    preferenceSyncTask_ = spawn(executor_, uploadPreferences(weak_from_this(), taskID));
}

Task<void> DesktopAccountViewModel::uploadPreferences(Weak weak, std::int64_t taskID)
{
    if (weak.expired())
        co_return;
    co_await syncPreferences(weak);

    bool stillPending = false;
    if (const auto self = weak.lock())
        stillPending = self->pendingPreferenceRequest_.has_value() && !isCancelled();
    else
        co_return;
    // Each linked answer of the refresh loop uploads the request again.
    if (stillPending)
        co_await requestRealtimeRefresh(weak);

    if (const auto self = weak.lock(); self && self->preferenceSyncTaskID_ == taskID)
        self->preferenceSyncTask_ = {};
}

Task<void> DesktopAccountViewModel::syncPreferences(Weak weak)
{
    if (const auto self = weak.lock()) {
        if (self->preferenceSyncRunning_)
            co_return;
        self->preferenceSyncRunning_ = true;
    } else {
        co_return;
    }

    for (;;) {
        PreferenceRequest request;
        std::int64_t notedRevision = 0;
        std::int64_t notedGeneration = 0;
        std::shared_ptr<DesktopLinkClientProviding> client;
        if (const auto self = weak.lock()) {
            if (!self->pendingPreferenceRequest_ || !self->status->isLinked())
                break;
            request = *self->pendingPreferenceRequest_;
            notedRevision = self->preferenceRevision_;
            notedGeneration = self->generation.get();
            client = self->client_;
        } else {
            co_return;
        }

        std::optional<DesktopPrayerPreferences> answer;
        std::exception_ptr failure;
        try {
            answer = co_await client->updateDesktopPrayerPreferences(std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }

        const auto self = weak.lock();
        if (!self)
            co_return;
        const bool current = !isCancelled() && self->generation.get() == notedGeneration && self->status->isLinked();
        if (failure) {
            // The request stays pending for the next attempt.
            if (current && !isCancellationFailure(failure))
                self->errorMessage.set(std::string(DesktopAccountMessage::syncPending));
            break;
        }
        if (!current)
            break;
        // An answer to an outdated request would overwrite a newer local change.
        if (self->preferenceRevision_ != notedRevision)
            continue;
        applyServerPrayerPreferences(self->settings_, *answer);
        self->pendingPreferenceRequest_.reset();
        self->lastSyncedAt.set(self->wallClock_.now());
        self->errorMessage.set(std::nullopt);
        if (self->onRemotePreferencesApplied)
            self->onRemotePreferencesApplied();
    }
    if (const auto self = weak.lock())
        self->preferenceSyncRunning_ = false;
}

Task<void> DesktopAccountViewModel::applyRemotePreferences(Weak weak, DesktopPrayerPreferences preferences)
{
    if (const auto self = weak.lock()) {
        if (!self->pendingPreferenceRequest_) {
            applyServerPrayerPreferences(self->settings_, preferences);
            self->lastSyncedAt.set(self->wallClock_.now());
            if (self->onRemotePreferencesApplied)
                self->onRemotePreferencesApplied();
            co_return;
        }
    } else {
        co_return;
    }
    // The local change reaches the server first; the server's answer to it is what gets written.
    co_await syncPreferences(weak);
}

}  // namespace zelmor
