/*
 * Builds the fixed English texts of the pill, the panel and the tray: prayer names, countdowns,
 * announcement lines and clock times. Both duration formatters first pass their input through
 * wholeSeconds, so they share one rule for what counts as no duration.
 */
#include "notch/NotchTexts.h"

#include <cmath>
#include <cstdint>

namespace zelmor {

namespace {

// Whole seconds, truncated; none for what is not a positive duration an int64 holds.
std::optional<std::int64_t> wholeSeconds(double seconds)
{
    // Written as negated comparisons so that NaN fails both tests, and infinity fails the second;
    // 9.0e18 stays under the int64 maximum, so the cast below is defined.
    if (!(seconds > 0) || !(seconds < 9.0e18))
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

std::string_view displayName(PrayerInfo::Kind kind)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr: return "Fajr";
    case PrayerInfo::Kind::sunrise: return "Sunrise";
    case PrayerInfo::Kind::dhuhr: return "Dhuhr";
    case PrayerInfo::Kind::asr: return "Asr";
    case PrayerInfo::Kind::maghrib: return "Maghrib";
    case PrayerInfo::Kind::isha: return "Isha";
    }
    return {};
}

std::optional<std::string> compactDurationText(double seconds)
{
    const auto s = wholeSeconds(seconds);
    if (!s)
        return std::nullopt;
    // Tests the untruncated value, so 59.9 reads "<1m" and 60.0 reads "1m".
    if (seconds < 60)
        return "<1m";
    const std::int64_t hours = *s / 3600;
    // Minutes within the hour: 3725 s gives hours 1 and minutes 62 - 60 = 2, so "1h 2m".
    const std::int64_t minutes = *s / 60 - hours * 60;
    if (*s < 3600)
        return std::to_string(minutes) + "m";
    // From 3600 to 3659 s the minutes are 0, so only the hours are shown, as "1h".
    if (minutes < 1)
        return std::to_string(hours) + "h";
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
}

std::optional<std::string> compactDurationTextWithSeconds(double seconds)
{
    const auto s = wholeSeconds(seconds);
    if (!s)
        return std::nullopt;
    // Seconds past the whole hours: 3605 s gives rest 5, under 60, so no minutes part and the
    // result is "1h 5s"; 0.5 s passes wholeSeconds as 0 and reads "0s".
    const std::int64_t rest = *s % 3600;
    const std::string secondsText = std::to_string(*s % 60) + "s";
    const std::string minutesText = rest >= 60 ? std::to_string(rest / 60) + "m " : std::string();
    const std::string hoursText = *s >= 3600 ? std::to_string(*s / 3600) + "h " : std::string();
    return hoursText + minutesText + secondsText;
}

std::string announcementText(PrayerInfo::Kind kind, PrayerAnnouncementFlavor flavor, const TimeZone& timeZone,
                             double now)
{
    constexpr int friday = 6;
    std::string name(displayName(kind));
    if (kind == PrayerInfo::Kind::dhuhr && Calendar::gregorian(timeZone).weekday(now) == friday)
        name = "Jumu'ah";
    switch (flavor.kind()) {
    case PrayerAnnouncementFlavor::Case::prayerStart:
        return "It's time for " + name;
    case PrayerAnnouncementFlavor::Case::reminder:
        return name + " is in " + std::to_string(flavor.minutes()) + " mins";
    case PrayerAnnouncementFlavor::Case::stickyReminder:
        break;
    }
    // The sticky reminder's line always names 5 minutes, whatever the flavor holds.
    return name + " is in 5 mins";
}

std::string clockText(double date, bool isResolvingTimeZone, const TimeZone& timeZone, bool use24HourClock,
                      const std::string& locale)
{
    // No formatter is built while the zone is unresolved.
    if (isResolvingTimeZone)
        return std::string(emptyClockText);
    DateFormatter formatter(use24HourClock ? "HH:mm" : "h:mm a", timeZone, locale);
    // Overrides the locale's symbols so both clock styles read lower case.
    formatter.setAmPmSymbols("am", "pm");
    return formatter.string(date);
}

}  // namespace zelmor
