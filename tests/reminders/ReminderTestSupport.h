/*
 * Test doubles for the reminder code. FakeReminderHost stands in for the host view model: it holds
 * today's and tomorrow's schedules, the time zone and the onboarding flag as public observable
 * fields that tests assign directly, and it records every event sent to it. Each observe method is
 * tied to the one field its getter reads, so the getters and the change notifications stay in
 * step. scheduleOf builds a six-prayer day from raw instants to feed those schedule fields.
 */
#pragma once

#include "async/Executor.h"
#include "async/Observed.h"
#include "core/Calendar.h"
#include "core/DailyPrayerSchedule.h"
#include "reminders/PrayerReminderHost.h"
#include "settings/SettingsStore.h"

#include <optional>
#include <vector>

namespace zelmor {

// The view model as the announce scheduler and the lifecycle controller see it.
class FakeReminderHost final : public PrayerReminderHost {
public:
    // Both schedules start empty and the zone starts at UTC. The settings store is held only by
    // reference, so it must outlive the host.
    FakeReminderHost(Executor& executor, SettingsStore& settings)
        : schedule(executor, std::nullopt),
          nextSchedule(executor, std::nullopt),
          timeZone(executor, TimeZone::utc()),
          onboarding(executor, false),
          settings_(settings)
    {
    }

    const std::optional<DailyPrayerSchedule>& todaySchedule() const override { return schedule.get(); }
    const std::optional<DailyPrayerSchedule>& tomorrowSchedule() const override { return nextSchedule.get(); }
    const TimeZone& scheduleTimeZone() const override { return timeZone.get(); }
    bool isOnboarding() const override { return onboarding.get(); }
    SettingsStore& settingsStore() const override { return settings_; }

    Subscription observeSchedule(std::function<void()> onChange) override { return watch(schedule, onChange); }
    Subscription observeNextSchedule(std::function<void()> onChange) override { return watch(nextSchedule, onChange); }
    Subscription observeTimeZone(std::function<void()> onChange) override { return watch(timeZone, onChange); }
    Subscription observeState(std::function<void()> onChange) override { return watch(onboarding, onChange); }

    // Events are appended in arrival order, so tests can assert on the exact sequence.
    void send(PrayerReminderEvent event) override { sent.push_back(event); }

    Observed<std::optional<DailyPrayerSchedule>> schedule;
    Observed<std::optional<DailyPrayerSchedule>> nextSchedule;
    Observed<TimeZone> timeZone;
    Observed<bool> onboarding;  // stands for the state
    std::vector<PrayerReminderEvent> sent;

private:
    template <class T>
    static Subscription watch(Observed<T>& field, std::function<void()> onChange)
    {
        // Drops the new value and calls the callback without arguments, because the host interface
        // only reports that something changed. The callback is moved into the lambda, so each
        // subscription holds its own copy.
        return field.observe([onChange = std::move(onChange)](const T&) { onChange(); });
    }

    SettingsStore& settings_;
};

// Six prayers at these instants, Fajr to Isha.
inline DailyPrayerSchedule scheduleOf(double fajr, double sunrise, double dhuhr, double asr, double maghrib, double isha)
{
    using Kind = PrayerInfo::Kind;
    // The date field takes the Dhuhr instant. Current and next stay empty, so no prayer is marked
    // as ongoing or upcoming.
    return DailyPrayerSchedule{
        .date = dhuhr,
        .prayers = {{Kind::fajr, fajr},
                    {Kind::sunrise, sunrise},
                    {Kind::dhuhr, dhuhr},
                    {Kind::asr, asr},
                    {Kind::maghrib, maghrib},
                    {Kind::isha, isha}},
        .current = std::nullopt,
        .next = std::nullopt,
    };
}

}  // namespace zelmor
