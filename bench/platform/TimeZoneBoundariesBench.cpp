/*
 * Measures the bundled time-zone boundary data: the cost of one lookup at random land points and
 * at points near zone borders, and the cost of loading the whole file. The lookup benchmarks share
 * one copy, loaded on first use by boundaries(), so only loadFile pays for reading the file.
 */
#include "platform/timezones/TimeZoneBoundaries.h"

#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

namespace zelmor {
namespace {

const TimeZoneBoundaries& boundaries()
{
    // A function-local static: loaded once, on the first call, with initialization the language
    // makes thread-safe.
    static const TimeZoneBoundaries loaded = TimeZoneBoundaries::load(TimeZoneBoundaries::bundledFile());
    return loaded;
}

void runLookups(benchmark::State& state, const std::vector<std::pair<double, double>>& points)
{
    std::size_t next = 0;
    for (auto _ : state) {
        const auto& [latitude, longitude] = points[next];
        benchmark::DoNotOptimize(boundaries().zoneAt(latitude, longitude));
        // Walks the points in order and wraps to the first, so a run of any length repeats the
        // same set; the set must not be empty.
        next = next + 1 == points.size() ? 0 : next + 1;
    }
}

// Uniform over the sphere, kept when they fall inside a zone.
void lookupAtRandomLandPoints(benchmark::State& state)
{
    // A fixed seed, so every run looks up the same 10000 points.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::pair<double, double>> points;
    while (points.size() < 10000) {
        // asin(2u - 1) spreads points evenly over the sphere's area rather than evenly in degrees:
        // u = 0.5 gives 0°, u = 1 gives 90°.
        const double latitude = std::asin(2 * unit(random) - 1) * 180 / 3.141592653589793;
        const double longitude = 360 * unit(random) - 180;
        // These selecting lookups run before timing starts; any point whose zone name starts with
        // "Etc/" is dropped and drawn again.
        if (!boundaries().zoneAt(latitude, longitude).starts_with("Etc/"))
            points.emplace_back(latitude, longitude);
    }
    runLookups(state, points);
}
BENCHMARK(lookupAtRandomLandPoints);

void lookupAtBorderCities(benchmark::State& state)
{
    runLookups(state, {{36.1627, -86.7816}, {30.4213, -87.2169}, {35.2220, -101.8313}, {33.5779, -101.8552},
                       {31.7619, -106.4850}, {35.0844, -106.6504}, {55.7887, 49.1221},   {43.3178, 45.6949},
                       {39.7684, -86.1581},  {42.3314, -83.0458},  {43.6150, -116.2023}, {33.4484, -112.0740},
                       {35.6807, -109.0526}, {32.5149, -117.0382}, {54.7104, 20.4522},   {53.1959, 50.1002},
                       {-31.9539, 141.4539}, {-31.5553, 159.0821}, {-43.9535, -176.5597}, {50.5, 62.45},
                       {50.5, 62.65},        {-15.8900, -52.2570}, {-15.8975, -52.2377}});
}
BENCHMARK(lookupAtBorderCities);

void loadFile(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeZoneBoundaries::load(TimeZoneBoundaries::bundledFile()));
    // The label records the size of the file that was loaded, read once after timing ends.
    state.SetLabel(std::to_string(std::filesystem::file_size(TimeZoneBoundaries::bundledFile())) + " bytes");
}
BENCHMARK(loadFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelmor
