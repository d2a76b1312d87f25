#pragma once

#include "api/PrayerPreferenceSchemas.h"
#include "link/DesktopPrayerPreferences.h"
#include "settings/SettingsStore.h"

namespace zelmor {

// The translation between the local prayer settings and a linked account's preferences on the
// server, in both directions. Main thread only; neither fails.

// The preference update built from the current settings: the method (stored or regional; "other"
// goes as "MuslimWorldLeague"), the madhab, the high-latitude rule only while one is stored,
// polarCircleResolution "Unresolved", the shafaq, the clock format and the five adjustments.
Components::Schemas::UpdateDesktopPrayerPreferencesRequest serverPrayerPreferences(const SettingsStore& settings);

// Writes the server's preferences into the settings: the method, madhab and shafaq only when the
// server's name has a local value (else they keep theirs), the rule (none or an unknown name makes
// it automatic), the clock format and the five adjustments. Recomputes and announces nothing.
void applyServerPrayerPreferences(SettingsStore& settings, const DesktopPrayerPreferences& preferences);

}  // namespace zelmor
