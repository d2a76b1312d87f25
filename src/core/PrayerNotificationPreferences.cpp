/*
 * Supplies the default switches and reads one prayer's switch from the map without changing it.
 */
#include "core/PrayerNotificationPreferences.h"

namespace zelmor {

PrayerNotificationPreferences PrayerNotificationPreferences::defaults()
{
    using Kind = PrayerInfo::Kind;
    return PrayerNotificationPreferences{
        .masterEnabled = false,
        .start = {{Kind::fajr, true},
                  {Kind::sunrise, false},
                  {Kind::dhuhr, true},
                  {Kind::asr, true},
                  {Kind::maghrib, true},
                  {Kind::isha, true}},
    };
}

bool PrayerNotificationPreferences::isEnabled(PrayerInfo::Kind kind) const
{
    const auto found = start.find(kind);
    // A lookup with find rather than operator[] means a missing kind reads as off and is never
    // inserted.
    return found != start.end() && found->second;
}

}  // namespace zelmor
