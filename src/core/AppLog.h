#pragma once

#include "platform/logging/AppLogSubsystem.h"
#include "platform/logging/LogMessageFormatter.h"
#include "platform/logging/LogSink.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zelmor {

// One channel of the application's log: the fixed subsystem and a category.
class AppLogChannel {
public:
    explicit constexpr AppLogChannel(std::string_view category) : category_(category) {}

    std::string_view category() const { return category_; }

    template <LogArgumentConvertible... Args>
    void log(LogLevel level, std::string_view format, const Args&... args) const
    {
        write(level, formatLogMessage(format, args...));
    }

private:
    void write(LogLevel level, std::string message) const;

    std::string_view category_;
};

// The application's diagnostic messages. Each function writes one message, with its fixed
// text, channel and level, to the current sink.
namespace AppLog {

inline constexpr std::string_view subsystem = appLogSubsystem;

inline constexpr AppLogChannel app{"app"};
inline constexpr AppLogChannel notch{"notch"};
inline constexpr AppLogChannel prayer{"prayer"};
inline constexpr AppLogChannel location{"location"};

// Where every channel writes. Until a sink is set (or after setting none) messages go to the
// system log: the journal when it is reachable, standard error otherwise.
void setSink(std::shared_ptr<LogSink> sink);

// app, error
void loginItemRegisterFailed(std::string_view errorDescription);
void loginItemUnregisterFailed(std::string_view errorDescription);
// An environment variable meant to override a service's address holds no http or https URL, so
// the built-in address serves. Names the variable, not its value.
void addressOverrideIgnored(std::string_view variable);

// notch, information. Rectangles come in their textual form: "(x, y, width, height)".
void notchPlaced(std::string_view notchRect, std::string_view panelRect, bool hasNotch);
void notchRepositioned(std::string_view notchRect, bool hasNotch);
// notch, error: an effect of the notch model failed; the effects after it still run.
void notchEffectFailed(std::string_view errorDescription);

// prayer, error. The coordinates are logged to one decimal.
void prayerTimesInitFailed(double latitude, double longitude);
void locationUnavailable(std::string_view errorDescription);
// The place of a position could not be looked up; the schedules go on with the place as it was.
void placeLookupFailed(std::string_view errorDescription);
void notificationCopyRefreshFailed(std::string_view errorDescription);
void notificationAuthorizationFailed(std::string_view errorDescription);
void notificationScheduleFailed(std::string_view identifier, std::string_view errorDescription);
// prayer, debug
void notificationsScheduled(std::int64_t count);

// location, error
void locationUpdateFailed(std::string_view errorDescription);
void citySearchFailed(std::string_view errorDescription);
// location, information: the system's tzdata has no usable zone of this name, so its local times
// come from ICU's built-in rules, which may be out of date.
void zoneRulesFromICU(std::string_view zoneIdentifier);

}  // namespace AppLog

}  // namespace zelmor
