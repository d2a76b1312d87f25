#include "PrayerNotificationCopyStore.h"

#include "async/Sleep.h"
#include "async/WithOwner.h"
#include "core/AppLog.h"

namespace zelmor {

PrayerNotificationCopyStore::PrayerNotificationCopyStore(Executor& executor, const WallClock& wallClock,
                                                         PrayerNotificationCopyFetching& client,
                                                         SettingsStore& settings, double refreshInterval)
    : executor_(executor), wallClock_(wallClock), client_(client), settings_(settings), refreshInterval_(refreshInterval)
{
}

void PrayerNotificationCopyStore::start()
{
    if (refreshTask_)
        return;
    refreshTask_ = spawn(executor_, runRefreshLoop(weak_from_this()));
}

void PrayerNotificationCopyStore::stop()
{
    refreshTask_.cancel();
    refreshTask_ = {};
}

Task<> PrayerNotificationCopyStore::refresh(bool force)
{
    return refreshing(weak_from_this(), force);
}

Task<> PrayerNotificationCopyStore::runRefreshLoop(std::weak_ptr<PrayerNotificationCopyStore> self)
{
    co_await refreshing(self, false);
    while (!isCancelled()) {
        const auto interval = withOwner(self, &PrayerNotificationCopyStore::refreshInterval_);
        if (!interval)
            co_return;
        try {
            co_await sleepFor(*interval);
        } catch (const CancellationError&) {
            co_return;
        }
        co_await refreshing(self, true);
    }
}

Task<> PrayerNotificationCopyStore::refreshing(std::weak_ptr<PrayerNotificationCopyStore> self, bool force)
{
    // The link client lives as long as the application; the store may not. None when the store is
    // gone or its copy is fresh enough.
    PrayerNotificationCopyFetching* const client = withOwner(self, [&](PrayerNotificationCopyStore& store) {
        return !force && store.isFresh() ? nullptr : &store.client_;
    }).value_or(nullptr);
    if (!client)
        co_return;
    try {
        co_await client->registerDevice();
        if (isCancelled())
            co_return;
        auto copy = co_await client->getPrayerNotificationCopy();
        // Stopped while the answer was on its way: store nothing.
        if (isCancelled())
            co_return;
        withOwner(self, [&](PrayerNotificationCopyStore& store) { store.store(copy); });
    } catch (const std::exception& failure) {
        // An aborted request is the stop, not a failure.
        if (!isCancelled())
            AppLog::notificationCopyRefreshFailed(failure.what());
    } catch (...) {
        if (!isCancelled())
            AppLog::notificationCopyRefreshFailed("unknown error");
    }
}

bool PrayerNotificationCopyStore::isFresh() const
{
    const auto stamp = settings_.lastPrayerNotificationCopyRefreshAt();
    // A stamp in the future (the clock was set back) counts as fresh too.
    return stamp && wallClock_.now() - *stamp < refreshInterval_;
}

void PrayerNotificationCopyStore::store(const PrayerNotificationCopyPayload& copy)
{
    const auto old = settings_.cachedPrayerNotificationCopy();
    settings_.setCachedPrayerNotificationCopy(copy);
    settings_.setLastPrayerNotificationCopyRefreshAt(wallClock_.now());
    if ((!old || *old != copy) && onCopyUpdated)
        onCopyUpdated();
}

}  // namespace zelmor
