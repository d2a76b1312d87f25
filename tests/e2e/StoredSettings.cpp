/*
 * Test helpers that use the application's own settings code on an application home. One writes a
 * returning user there, one computes that home's prayers for two days, and one turns prayer times
 * into the set of countdown texts a test may accept. Each call opens its own StoredSettings on the
 * home.
 */
#include "StoredSettings.h"

#include "core/PrayerTimesService.h"
#include "notch/NotchTexts.h"

namespace zelmor::e2e {

void storeReturningUser(const AppHome& home, double latitude, double longitude, const std::string& label)
{
    StoredSettings settings(home);
    settings->markOnboardingComplete();
    settings->setManualLocation(latitude, longitude, label);
}

std::vector<PrayerInfo> prayersAround(const AppHome& home, double now, double latitude, double longitude,
                                      const TimeZone& zone)
{
    StoredSettings settings(home);
    std::vector<PrayerInfo> prayers;
    // These are the calendar day of `now` and the day after. If adding a day fails, `now` is used
    // twice and that day's prayers appear twice.
    for (double day : {now, Calendar::gregorian(zone).addingDays(now, 1).value_or(now)}) {
        const auto schedule = PrayerTimesService().computeDailySchedule(day, settings->prayerCalculationSettings(),
                                                                        zone, {latitude, longitude});
        // A day without a schedule adds no prayers.
        if (schedule)
            prayers.insert(prayers.end(), schedule->prayers.begin(), schedule->prayers.end());
    }
    return prayers;
}

std::set<std::string> countdownTexts(const std::vector<PrayerInfo>& prayers, double from, double to,
                                     bool alsoPastSunrise)
{
    std::set<std::string> texts;
    // This steps one second at a time from 61 s before `from` to 61 s after `to`. For from=1000
    // and to=1010 it tries 939 through 1071.
    for (double now = from - 61; now <= to + 61; now += 1) {
        for (const auto& prayer : prayers) {
            // The first prayer in vector order that is later than `now` gives the text.
            if (prayer.time <= now)
                continue;
            // Durations that compactDurationText cannot render are skipped.
            if (auto text = compactDurationText(prayer.time - now))
                texts.insert(*text);
            // With `alsoPastSunrise`, a Sunrise prayer does not stop the scan, so the prayer after
            // it also adds its text.
            if (!alsoPastSunrise || prayer.id != PrayerInfo::Kind::sunrise)
                break;
        }
    }
    return texts;
}

}  // namespace zelmor::e2e
