// What every schedule refresh costs: today's and tomorrow's schedules through the service, and
// the day's notification plan; beside them the parts they are made of, to see where time goes.

#include "astronomy/PrayerTimes.h"
#include "core/DailyPrayerSchedule.h"
#include "core/PrayerTimesService.h"
#include "reminders/PrayerNotificationPlanning.h"

#include <benchmark/benchmark.h>

namespace zelmor {
namespace {

using namespace PrayerAstronomy;

// A place in the form the service takes: a zone name that TimeZone::named resolves, and latitude
// and longitude in degrees.
struct Place {
    const char* zone;
    double latitude;
    double longitude;
};

const Place london{"Europe/London", 51.5074, -0.1278};
const Place apia{"Pacific/Apia", -13.8333, -171.7667};  // takes the neighbouring UTC date

// Seconds since the epoch, not milliseconds, as the 12 * 3600 and 86400 arithmetic below relies
// on.
constexpr double march7th2025Noon = 1741348800;

// Always uses default PrayerCalculationSettings, so every schedule here is computed the same way;
// the result is optional, and only planDay dereferences it.
std::optional<DailyPrayerSchedule> schedule(const PrayerTimesService& service, const Place& place,
                                            const TimeZone& zone, double instant)
{
    return service.computeDailySchedule(instant, PrayerCalculationSettings{}, zone, {place.latitude, place.longitude});
}

void todayAndTomorrow(benchmark::State& state, const Place& place)
{
    // Service, zone and calendar are made once, outside the loop, so zone lookup is not timed;
    // value() requires the zone name to resolve.
    const PrayerTimesService service;
    const TimeZone zone = TimeZone::named(place.zone).value();
    const Calendar calendar = Calendar::gregorian(zone);
    for (auto _ : state) {
        // Tomorrow is derived inside the loop, so its calendar arithmetic counts as part of the
        // measured refresh cost.
        const double tomorrow = calendar.addingDays(march7th2025Noon, 1).value();
        benchmark::DoNotOptimize(schedule(service, place, zone, march7th2025Noon));
        benchmark::DoNotOptimize(schedule(service, place, zone, tomorrow));
    }
}

void BM_TodayAndTomorrowSchedules(benchmark::State& state)
{
    todayAndTomorrow(state, london);
}
BENCHMARK(BM_TodayAndTomorrowSchedules);

void BM_TodayAndTomorrowSchedulesAcrossTheDateLine(benchmark::State& state)
{
    todayAndTomorrow(state, apia);
}
BENCHMARK(BM_TodayAndTomorrowSchedulesAcrossTheDateLine);

// The astronomy alone for the same two days, without any calendar work.
void BM_AstronomyOfTwoDays(benchmark::State& state)
{
    // The parameters are built once; the loop times only the two make calls, the astronomy share
    // of a two-day refresh.
    const CalculationParameters parameters = PrayerAstronomy::parameters(CalculationMethod::muslimWorldLeague);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PrayerTimes::make({london.latitude, london.longitude}, 2025, 3, 7, parameters));
        benchmark::DoNotOptimize(PrayerTimes::make({london.latitude, london.longitude}, 2025, 3, 8, parameters));
    }
}
BENCHMARK(BM_AstronomyOfTwoDays);

// One local-date lookup, of which a schedule makes two (the day, and Dhuhr's day).
void BM_LocalDateComponents(benchmark::State& state)
{
    const Calendar calendar = Calendar::gregorian(TimeZone::named(london.zone).value());
    // The instant moves one second each iteration, so every call gets a new input and no cache
    // keyed on the instant can answer it.
    double instant = march7th2025Noon;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.components(instant));
        instant += 1;
    }
}
BENCHMARK(BM_LocalDateComponents);

void BM_HijriDateText(benchmark::State& state)
{
    const TimeZone zone = TimeZone::named(london.zone).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(hijriDateText(march7th2025Noon, zone));
}
BENCHMARK(BM_HijriDateText);

void planDay(benchmark::State& state, const std::optional<PrayerNotificationCopyPayload>& copy)
{
    const PrayerTimesService service;
    const TimeZone zone = TimeZone::named(london.zone).value();
    // The two consecutive days are built before the loop; both are dereferenced, so both schedules
    // must compute.
    const std::vector<DailyPrayerSchedule> schedules{*schedule(service, london, zone, march7th2025Noon),
                                                     *schedule(service, london, zone, march7th2025Noon + 86400)};
    PrayerNotificationPreferences preferences = PrayerNotificationPreferences::defaults();
    // Enables notifications on top of the defaults, so the plan being timed is the enabled case.
    preferences.masterEnabled = true;
    // Noon minus 12 hours is midnight UTC, 1741348800 - 43200 = 1741305600, which is also the
    // start of the local day, since London is on UTC+0 in early March.
    const double startOfDay = march7th2025Noon - 12 * 3600;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildNotificationRequests(schedules, zone, preferences, false, copy, startOfDay));
}

void BM_PlanNotificationsOfTwoDays(benchmark::State& state)
{
    planDay(state, std::nullopt);
}
BENCHMARK(BM_PlanNotificationsOfTwoDays);

void BM_PlanNotificationsOfTwoDaysWithServerCopy(benchmark::State& state)
{
    // Seven entries, the second one empty, shared by both copy sections below so the planner reads
    // the same per-prayer texts in each.
    PrayerNotificationCopyByPrayerPayload byPrayer{{"f"}, {}, {"d"}, {"a"}, {"m"}, {"i"}, {"j"}};
    // A present payload, unlike the nullopt above, times the path where the notification text
    // comes from this copy.
    const PrayerNotificationCopyPayload copy{"2025-03", PrayerNotificationCopyRollout{2},
                                             {{"one", "two", "three"}, byPrayer}, {{"early"}, byPrayer}};
    planDay(state, copy);
}
BENCHMARK(BM_PlanNotificationsOfTwoDaysWithServerCopy);

}  // namespace
}  // namespace zelmor
