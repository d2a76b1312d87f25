/*
 * Formats an instant's Islamic date as day, English month name and year followed by H.
 */
#include "core/DailyPrayerSchedule.h"

#include <array>

namespace zelmor {

namespace {

constexpr std::array<std::string_view, 12> hijriMonthNames{
    "Muharram", "Safar", "Rabi Al-Awwal", "Rabi Al-Thani", "Jumada Al-Awwal", "Jumada Al-Thani",
    "Rajab",    "Sha'ban", "Ramadan",     "Shawwal",       "Dhul-Qidah",      "Dhul-Hijjah",
};

}  // namespace

std::string hijriDateText(double instant, const TimeZone& zone)
{
    const std::optional<DateComponents> date = Calendar::islamic(zone).components(instant);
    // A month outside 1 to 12 would index past the name table, so it gives empty text, as a failed
    // lookup does.
    if (!date || date->month < 1 || date->month > 12)
        return {};
    std::string text = std::to_string(date->day);
    text += ' ';
    text += hijriMonthNames[static_cast<std::size_t>(date->month - 1)];
    text += ' ';
    text += std::to_string(date->year);
    text += 'H';
    return text;
}

}  // namespace zelmor
