/*
 * Builds the built-in notification texts from a prayer kind and time. A Dhuhr that isJumuah
 * reports for the prayer's zone is named Jumu'ah, and the early text picks one of four bodies by
 * kind.
 */
#include "reminders/PrayerNotificationFallbackCopy.h"

#include "reminders/PrayerNotificationCopySelection.h"

namespace zelmor {

namespace {

constexpr std::string_view verse = "\u201CCall on Me and I will answer you.\u201D (Q 40.60)";

// The name the texts use: Jumu'ah for a Friday Dhuhr.
std::string displayName(PrayerInfo::Kind kind, bool jumuah)
{
    switch (kind) {
    case PrayerInfo::Kind::fajr: return "Fajr";
    case PrayerInfo::Kind::sunrise: return "Sunrise";
    case PrayerInfo::Kind::dhuhr: return jumuah ? "Jumu'ah" : "Dhuhr";
    case PrayerInfo::Kind::asr: return "Asr";
    case PrayerInfo::Kind::maghrib: return "Maghrib";
    case PrayerInfo::Kind::isha: return "Isha";
    }
    // Reached only for a value outside the enumeration; the texts then carry an empty name.
    return {};
}

}  // namespace

PrayerNotificationCopy fallbackStartCopy(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone)
{
    const std::string name = displayName(kind, isJumuah(kind, prayerTime, timeZone));
    return {name + " is here", "It's time for " + name + "."};
}

PrayerNotificationCopy fallbackBefore15Copy(PrayerInfo::Kind kind, double prayerTime, const TimeZone& timeZone,
                                            bool use24HourClock)
{
    const bool jumuah = isJumuah(kind, prayerTime, timeZone);
    const std::string name = displayName(kind, jumuah);
    // Checked before the Jumu'ah and Dhuhr cases, so Maghrib always gets the 25-minute title,
    // which matches the planner's 25-minute lead, together with the verse.
    if (kind == PrayerInfo::Kind::maghrib)
        return {name + " is in 25 minutes", std::string(verse)};
    const std::string title = name + " is in 15 minutes";
    if (jumuah) {
        const std::string time = notificationTimeText(prayerTime, timeZone, use24HourClock);
        return {title, "Jumu'ah starts in 15 minutes (" + time + ")."};
    }
    if (kind == PrayerInfo::Kind::dhuhr)
        return {title, "You can pray Duha, a prayer which wipes away sins."};
    return {title, std::string(verse)};
}

std::string notificationTimeText(double prayerTime, const TimeZone& timeZone, bool use24HourClock)
{
    // The pattern is formatted in `timeZone`, so the text shows the prayer's clock time in that
    // zone.
    return DateFormatter(use24HourClock ? "HH:mm" : "h:mm a", timeZone).string(prayerTime);
}

}  // namespace zelmor
