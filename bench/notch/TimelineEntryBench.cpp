// What one timeline entry costs: the snapshot, the countdown and the pill's second line. During a
// sticky reminder this runs every second; the goal is well under 10 microseconds.

#include "async/ManualExecutor.h"
#include "core/PrayerTimesService.h"
#include "notch/NotchViewModel.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CountingHaptics.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"

#include <benchmark/benchmark.h>

namespace zelmor {
namespace {

const TimeZone london = TimeZone::named("Europe/London").value();
constexpr double march7th2025Noon = 1741348800;

// A refreshed model in London on 7 March 2025, the clock starting at `start`.
struct Setup {
    explicit Setup(double start) : executor(start), clock(executor, executor, false)
    {
        location.autoFix = Coordinates{51.5074, -0.1278};
        location.autoPlace = PendingLocationProvider::Place{"London", "GB", london};
        settings.markOnboardingComplete();
        model = NotchViewModel::create(
            {location, prayers, settings, notifications, nullptr, clock, analytics, haptics, host, executor});
        model->send(NotchViewModel::RefreshPrayerTimes{});
        executor.runUntilIdle();
    }

    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    AppClock clock;
    PendingLocationProvider location;
    PrayerTimesService prayers;
    NoopPrayerNotificationScheduler notifications;
    RecordingAnalytics analytics;
    CountingHaptics haptics;
    RecordingAppHost host;
    std::shared_ptr<NotchViewModel> model;
};

void entry(benchmark::State& state, Setup& setup)
{
    NotchViewModel& model = *setup.model;
    double now = setup.clock.now();
    for (auto _ : state) {
        const PrayerTimelineValues values(model.schedule.get(), model.nextSchedule.get(), now);
        benchmark::DoNotOptimize(values.countdownText());
        benchmark::DoNotOptimize(model.hoverText(values));
        now += 1e-6;  // a fresh instant, as each entry has
    }
}

// Two minutes before Asr: the sticky reminder's line, to the second.
void BM_StickyReminderEntry(benchmark::State& state)
{
    Setup probe(march7th2025Noon);
    const auto asr = probe.model->schedule.get()->prayers[3].time;
    Setup setup(asr - 120);
    if (!setup.model->hasActiveStickyReminder())
        state.SkipWithError("no sticky reminder");
    entry(state, setup);
}
BENCHMARK(BM_StickyReminderEntry);

// Outside a reminder the line names the next prayer with its clock time.
void BM_MinuteEntryWithClockText(benchmark::State& state)
{
    Setup setup(march7th2025Noon);
    entry(state, setup);
}
BENCHMARK(BM_MinuteEntryWithClockText);

}  // namespace
}  // namespace zelmor
