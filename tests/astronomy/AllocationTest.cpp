// The computing path allocates nothing on the heap: counted through replaced global allocation functions.

#include "AstronomyTestSupport.h"

#include "astronomy/PrayerTimes.h"
#include "astronomy/Qibla.h"
#include "astronomy/SunnahTimes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Set only around the measured loop so allocations by setup and the test framework are not
// counted; atomic because the replaced operator new can run on any thread.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte so a usable pointer is returned; failure throws
    // bad_alloc as operator new must.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// These replacements route every new and delete in the test binary through allocate and free,
// including the sized forms of delete.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace PrayerAstronomy;

TEST(Allocation, ComputingPrayerTimesAllocatesNothing)
{
    const CalculationParameters mwl = parameters(CalculationMethod::muslimWorldLeague);
    const CalculationParameters moonsighting = parameters(CalculationMethod::moonsightingCommittee);
    (void)PrayerTimes::make({40.7128, -74.006}, 2024, 3, 20, mwl);  // first use builds the calendar

    // Reset after the warm-up call, whose calendar build may allocate.
    allocations = 0;
    counting = true;
    double sum = 0;
    for (int day = 1; day <= 60; ++day) {
        if (const auto t = PrayerTimes::make({40.7128, -74.006}, 2024, 1, day, mwl)) {
            sum += t->isha();
            if (const auto s = SunnahTimes::make(*t)) sum += s->lastThirdOfTheNight;
        }
        if (const auto t = PrayerTimes::make({60.17, 24.94}, 2024, 6, day, moonsighting)) sum += t->fajr();
        // At 80 north near midsummer make may return nothing; that path must not allocate either.
        if (!PrayerTimes::make({80, 10}, 2024, 6, 20, mwl)) sum += 1;
        sum += Qibla({51.5, -0.13}).direction;
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    // Using the results keeps the calls from being discarded, and a positive sum shows times were
    // actually produced.
    EXPECT_GT(sum, 0);
}
