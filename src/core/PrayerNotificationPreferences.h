#pragma once

#include "core/PrayerInfo.h"

#include <map>

namespace zelmor {

// The user's notification switches.
struct PrayerNotificationPreferences {
    // While off, nothing is planned at all.
    bool masterEnabled = false;
    // Per prayer, switching both its at-time and its early notification. A missing kind is off.
    std::map<PrayerInfo::Kind, bool> start;

    // Master switch off; every prayer on except Sunrise (all six kinds present).
    static PrayerNotificationPreferences defaults();

    bool isEnabled(PrayerInfo::Kind kind) const;

    friend bool operator==(const PrayerNotificationPreferences&, const PrayerNotificationPreferences&) = default;
};

}  // namespace zelmor
