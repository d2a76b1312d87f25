#pragma once

#include "core/Calendar.h"
#include "core/PrayerInfo.h"
#include "reminders/PrayerAnnouncementFlavor.h"

#include <optional>
#include <string>
#include <string_view>

// The short texts of the pill, the panel and the tray item. Their words are fixed English.

namespace zelmor {

// What a countdown or a clock time reads when there is nothing to count to or the zone is unknown.
inline constexpr std::string_view emptyClockText = "--:--";

// "Fajr", "Sunrise", "Dhuhr", "Asr", "Maghrib", "Isha".
std::string_view displayName(PrayerInfo::Kind kind);

// Seconds as "<1m", "59m", "1h" or "1h 2m" (whole seconds by truncation, hours not wrapped into
// days); none when not greater than 0 or not finite.
std::optional<std::string> compactDurationText(double seconds);
// The same to the second: "0s", "1m 59s", "1h 5s", "1h 2m 5s"; seconds always shown.
std::optional<std::string> compactDurationTextWithSeconds(double seconds);

// The announcement line: "It's time for Asr", "Maghrib is in 25 mins", "Isha is in 5 mins". Dhuhr
// is "Jumu'ah" when `now` falls on a Friday in `timeZone`.
std::string announcementText(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor, const TimeZone& timeZone,
                             double now);

// A prayer's clock time in `timeZone`, "15:45" or "3:45 pm" (am and pm in lower case whatever the
// locale), or "--:--" while the zone is being resolved. `locale` is an ICU identifier; empty means
// the user's.
std::string clockText(double date, bool isResolvingTimeZone, const TimeZone& timeZone, bool use24HourClock,
                      const std::string& locale = {});

}  // namespace zelmor
