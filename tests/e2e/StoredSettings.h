#pragma once

#include "AppProcess.h"

#include "core/PrayerInfo.h"
#include "core/Calendar.h"
#include "platform/settings/FileUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CapturingLogSink.h"

#include <set>
#include <string>
#include <vector>

namespace zelmor::e2e {

// The settings file of an application home, read and written as the application does.
class StoredSettings {
public:
    explicit StoredSettings(const AppHome& home) : defaults_(home.configFolder().toStdString(), log_) {}
    SettingsStore& operator*() { return settings_; }
    SettingsStore* operator->() { return &settings_; }

private:
    CapturingLogSink log_;
    FileUserDefaults defaults_;
    SettingsStore settings_{defaults_};
};

// A user who finished onboarding and chose a place.
void storeReturningUser(const AppHome& home, double latitude, double longitude, const std::string& label);

// The prayers of the place's day of `now` and of the next, as the application computes them from
// the settings stored in `home`.
std::vector<PrayerInfo> prayersAround(const AppHome& home, double now, double latitude, double longitude,
                                      const TimeZone& zone);

// The countdowns to the next prayer among `prayers` that may show between `from` and `to`; with
// `alsoPastSunrise`, also those to the next prayer other than Sunrise (the pill's second form).
// The timeline moves on at whole minutes, so a minute either side counts.
std::set<std::string> countdownTexts(const std::vector<PrayerInfo>& prayers, double from, double to,
                                     bool alsoPastSunrise);

}  // namespace zelmor::e2e
