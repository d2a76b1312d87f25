// The zone rules of the system's tzdata behind ICU: making a zone from its name and one offset
// lookup (within the listed transitions and past them, where the footer's rule answers), each beside
// ICU's built-in zone that they replace. A calendar reading is BM_LocalDateComponents.

#include "core/ZoneRulesTimeZone.h"
#include "platform/timezones/SystemZoneInfo.h"

#include <benchmark/benchmark.h>

#include <unicode/timezone.h>

#include <memory>

namespace zelmor {
namespace {

constexpr double july2026 = 1784116800000.0;  // milliseconds, 2026-07-15T12:00:00Z
constexpr double july2045 = 2383819200000.0;  // 2045-07-15T12:00:00Z, past the listed transitions

std::unique_ptr<icu::TimeZone> systemZone(const char* name)
{
    return std::make_unique<ZoneRulesTimeZone>(
        icu::UnicodeString(name), std::make_shared<const ZoneRules>(SystemZoneInfo().rules(name).value()));
}

void BM_MakeZoneFromSystemTzdata(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(systemZone("Europe/London"));
}
BENCHMARK(BM_MakeZoneFromSystemTzdata);

void BM_MakeZoneFromICUsCopy(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/London")));
}
BENCHMARK(BM_MakeZoneFromICUsCopy);

void offsets(benchmark::State& state, const icu::TimeZone& zone, double start)
{
    double instant = start;
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0;
        int32_t dst = 0;
        zone.getOffset(instant, false, raw, dst, status);
        benchmark::DoNotOptimize(raw + dst);
        instant += 3600000.0;
    }
}

void BM_OffsetFromSystemTzdata(benchmark::State& state)
{
    offsets(state, *systemZone("Europe/London"), july2026);
}
BENCHMARK(BM_OffsetFromSystemTzdata);

void BM_OffsetFromSystemTzdataFooterRule(benchmark::State& state)
{
    offsets(state, *systemZone("Europe/London"), july2045);
}
BENCHMARK(BM_OffsetFromSystemTzdataFooterRule);

void BM_OffsetFromICUsCopy(benchmark::State& state)
{
    offsets(state, *std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/London")), july2026);
}
BENCHMARK(BM_OffsetFromICUsCopy);

}  // namespace
}  // namespace zelmor
