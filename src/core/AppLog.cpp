/*
 * Routes log entries to a sink: the one set through AppLog::setSink, if any, otherwise the system
 * sink built on first use. A mutex guards the chosen sink, and the system sink is a function-local
 * static. Each write copies the shared pointer out first, so a sink replaced in the meantime stays
 * alive until that write finishes. Each named AppLog function passes one fixed format string, a
 * level and its arguments to a channel's log.
 */
#include "core/AppLog.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace zelmor {

namespace {

std::mutex sinkMutex;
std::shared_ptr<LogSink> chosenSink;

std::shared_ptr<LogSink> systemSink()
{
    static const std::shared_ptr<LogSink> sink = makeSystemLogSink();
    return sink;
}

std::shared_ptr<LogSink> currentSink()
{
    {
        const std::lock_guard lock(sinkMutex);
        // The lock covers only reading the pointer, and the write happens outside it, so a slow
        // sink does not hold up setSink.
        if (chosenSink)
            return chosenSink;
    }
    // Outside the lock; the static is built once, on the first call that finds no chosen sink.
    return systemSink();
}

}  // namespace

void AppLogChannel::write(LogLevel level, std::string message) const
{
    // Every entry carries the shared subsystem and this channel's category.
    currentSink()->write(LogEntry{
        .subsystem = std::string(AppLog::subsystem),
        .category = std::string(category_),
        .level = level,
        .message = std::move(message),
    });
}

namespace AppLog {

void setSink(std::shared_ptr<LogSink> sink)
{
    const std::lock_guard lock(sinkMutex);
    // Passing null returns logging to the system sink, because currentSink falls back whenever
    // none is chosen.
    chosenSink = std::move(sink);
}

void loginItemRegisterFailed(std::string_view errorDescription)
{
    app.log(LogLevel::error, "Login item register failed: %{public}s", errorDescription);
}

void loginItemUnregisterFailed(std::string_view errorDescription)
{
    app.log(LogLevel::error, "Login item unregister failed: %{public}s", errorDescription);
}

void addressOverrideIgnored(std::string_view variable)
{
    // Logs only the variable's name, never its value.
    app.log(LogLevel::error, "%{public}s is ignored: it is not an http or https URL; the built-in address is used",
            variable);
}

void notchPlaced(std::string_view notchRect, std::string_view panelRect, bool hasNotch)
{
    notch.log(LogLevel::info, "notchRect=%s panelRect=%s hasNotch=%{bool}d", notchRect, panelRect, hasNotch);
}

void notchRepositioned(std::string_view notchRect, bool hasNotch)
{
    notch.log(LogLevel::info, "reposition notchRect=%s hasNotch=%{bool}d", notchRect, hasNotch);
}

void notchEffectFailed(std::string_view errorDescription)
{
    notch.log(LogLevel::error, "Effect failed: %s", errorDescription);
}

// Rounded to a tenth of a degree (about 10 km): enough to tell the region a failure concerns,
// never the user's home.
void prayerTimesInitFailed(double latitude, double longitude)
{
    // Adding 0.0 turns a negative zero into a positive one. Example: 12.34 gives 12.3, and -0.04
    // rounds to -0.0 and is then logged as 0.
    const auto coarse = [](double degrees) { return std::round(degrees * 10) / 10 + 0.0; };
    prayer.log(LogLevel::error, "PrayerTimes init failed for %f,%f", coarse(latitude), coarse(longitude));
}

void locationUnavailable(std::string_view errorDescription)
{
    prayer.log(LogLevel::error, "Location unavailable: %s", errorDescription);
}

void placeLookupFailed(std::string_view errorDescription)
{
    prayer.log(LogLevel::error, "Place lookup failed: %s", errorDescription);
}

void notificationCopyRefreshFailed(std::string_view errorDescription)
{
    prayer.log(LogLevel::error, "Failed to refresh prayer notification copy: %s", errorDescription);
}

void notificationAuthorizationFailed(std::string_view errorDescription)
{
    prayer.log(LogLevel::error, "Notification authorization failed: %s", errorDescription);
}

void notificationScheduleFailed(std::string_view identifier, std::string_view errorDescription)
{
    prayer.log(LogLevel::error, "Failed to schedule notification %s: %s", identifier, errorDescription);
}

void notificationsScheduled(std::int64_t count)
{
    // Logged at debug level, unlike the failures around it.
    prayer.log(LogLevel::debug, "Scheduled %ld prayer notifications", count);
}

void locationUpdateFailed(std::string_view errorDescription)
{
    location.log(LogLevel::error, "Location update failed: %@", errorDescription);
}

void citySearchFailed(std::string_view errorDescription)
{
    location.log(LogLevel::error, "Nominatim search failed: %@", errorDescription);
}

void zoneRulesFromICU(std::string_view zoneIdentifier)
{
    // Logged at info level: the built-in rules are used instead, so nothing fails.
    location.log(LogLevel::info, "No rules for %s in the system's time-zone data; using ICU's built-in ones",
                 zoneIdentifier);
}

}  // namespace AppLog

}  // namespace zelmor
