// One day's prayer times, and a whole year of them, for a handful of cities and methods. The "allocs"
// counter is the number of heap allocations per iteration (expected 0).

#include "astronomy/PrayerTimes.h"
#include "astronomy/SunnahTimes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts each allocation made through the replaced global operator new and new[] below, on any
// thread; relaxed ordering is enough because only the running total is read, after each timing
// loop.
std::atomic<long> allocations{0};

// Shared by both replaced allocation operators: it counts first, then asks malloc for at least one
// byte so a zero-size request still gets a distinct non-null pointer, and throws bad_alloc on
// failure as operator new must.
void* allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Replacing these global operators sends every new and new[] in the program, the benchmark
// library's own included, through the counter; each delete must use free to match malloc.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms are replaced too, so sized deallocation never reaches the default operator,
// which would not pair with malloc.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace PrayerAstronomy;

struct City {
    const char* name;
    Coordinates coordinates;
    CalculationMethod method;
};

// The benchmark argument indexes this table, so the order decides which argument gets which label;
// the cities run from south of the equator to about 60°N.
const City cities[] = {
    {"NewYork/northAmerica", {40.7128, -74.0060}, CalculationMethod::northAmerica},
    {"Mecca/ummAlQura", {21.4225, 39.8262}, CalculationMethod::ummAlQura},
    {"London/moonsighting", {51.5074, -0.1278}, CalculationMethod::moonsightingCommittee},
    {"Tehran/tehran", {35.6892, 51.3890}, CalculationMethod::tehran},
    {"Oslo/muslimWorldLeague", {59.9139, 10.7522}, CalculationMethod::muslimWorldLeague},
    {"Jakarta/singapore", {-6.2088, 106.8456}, CalculationMethod::singapore},
};

void setAllocationCounter(benchmark::State& state, long before)
{
    // kAvgIterations divides the total by the iteration count: 732 allocations over 366 iterations
    // shows as 2. Anything allocated between the snapshot and this call is counted, the library's
    // own work in the loop included.
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void oneDay(benchmark::State& state)
{
    // range(0) comes from DenseRange below, 0 to 5 for the six cities.
    const City& city = cities[state.range(0)];
    const CalculationParameters p = parameters(city.method);
    state.SetLabel(city.name);
    // The snapshot is taken after setup, so the allocations of the parameters and the label are
    // left out of the count.
    const long before = allocations.load();
    for (auto _ : state) {
        auto times = PrayerTimes::make(city.coordinates, 2024, 3, 20, p);
        benchmark::DoNotOptimize(times);
    }
    setAllocationCounter(state, before);
}
// DenseRange includes both ends, so size minus 1 gives exactly one run per city.
BENCHMARK(oneDay)->DenseRange(0, std::size(cities) - 1);

void wholeYear(benchmark::State& state)
{
    const City& city = cities[state.range(0)];
    const CalculationParameters p = parameters(city.method);
    state.SetLabel(city.name);
    const long before = allocations.load();
    for (auto _ : state) {
        // Day 1 to 366 of January: the calendar carries the days into the following months.
        for (int day = 1; day <= 366; ++day) {
            auto times = PrayerTimes::make(city.coordinates, 2024, 1, day, p);
            benchmark::DoNotOptimize(times);
        }
    }
    setAllocationCounter(state, before);  // before the next line, whose counter insertion allocates
    state.SetItemsProcessed(state.iterations() * 366);  // items per second = day schedules per second
}
BENCHMARK(wholeYear)->DenseRange(0, std::size(cities) - 1)->Unit(benchmark::kMicrosecond);

void sunnahNight(benchmark::State& state)
{
    // Built once, outside the loop, so only the Sunnah-time derivation is timed; today is
    // dereferenced, so make must return a value for this place and date.
    const auto today = PrayerTimes::make(cities[0].coordinates, 2024, 3, 20, parameters(cities[0].method));
    const long before = allocations.load();
    for (auto _ : state) {
        auto sunnah = SunnahTimes::make(*today);
        benchmark::DoNotOptimize(sunnah);
    }
    setAllocationCounter(state, before);
}
BENCHMARK(sunnahNight);

}  // namespace
