#include "core/Calendar.h"
#include "platform/timezones/TimeZoneBoundaries.h"
#include "support/SystemLocalTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zelmor {
namespace {

// The tz names of the nautical zones carry the sign opposite to their offset; the calendar must
// read the zone a sea position is given as the local time there.
TEST(NauticalTimeZoneTest, LocalHourAtMidnightUtcFollowsTheLongitude)
{
    const struct {
        double longitude;
        int hour;
        int day;
    } cases[] = {{45, 3, 1}, {-45, 21, 31}, {179.5, 12, 1}, {-179.5, 12, 31}, {0, 0, 1}};
    for (const auto& c : cases) {
        const auto zone = TimeZone::named(nauticalTimeZone(c.longitude));
        ASSERT_TRUE(zone) << nauticalTimeZone(c.longitude);
        const auto local = Calendar::gregorian(*zone).components(0);  // 1970-01-01 00:00 UTC
        ASSERT_TRUE(local);
        EXPECT_EQ(local->hour, c.hour) << c.longitude;
        EXPECT_EQ(local->day, c.day) << c.longitude;
    }
}

// A zone the calendar does not know would leave the place on the computer's own zone.
TEST(BoundaryZonesTest, EveryZoneOfTheBoundaryFileIsKnownToTheCalendar)
{
    const auto boundaries = TimeZoneBoundaries::load(TimeZoneBoundaries::bundledFile());
    EXPECT_GT(boundaries.zones().size(), 400u);
    for (const auto& zone : boundaries.zones())
        EXPECT_TRUE(TimeZone::named(zone)) << zone;
}

// Seconds east of UTC at `instant` as the calendar's local fields show it.
std::int64_t calendarOffset(const Calendar& calendar, std::int64_t instant)
{
    const DateComponents local = calendar.components(static_cast<double>(instant)).value();
    const std::chrono::sys_days day{std::chrono::year{local.year} / local.month / local.day};
    const std::int64_t wall = std::int64_t{day.time_since_epoch().count()} * 86400 + local.hour * 3600 +
                              local.minute * 60 + local.second;
    return wall - instant;
}

// Local times follow the system's tzdata, not the older rules compiled into ICU.
TEST(BoundaryZonesTest, EveryZoneGivesTheSystemsOffsetEveryHourOf2026And2027)
{
    const auto boundaries = TimeZoneBoundaries::load(TimeZoneBoundaries::bundledFile());
    constexpr std::int64_t start = 1767225600;  // 2026-01-01T00:00:00Z
    constexpr std::int64_t end = 1830297600;    // 2028-01-01T00:00:00Z
    for (const auto& name : boundaries.zones()) {
        const Calendar calendar = Calendar::gregorian(TimeZone::named(name).value());
        const test::SystemLocalTime system(name);
        int disagreements = 0;
        for (std::int64_t instant = start; instant < end; instant += 3600) {
            const std::int64_t expected = test::SystemLocalTime::utcOffset(instant);
            if (calendarOffset(calendar, instant) != expected && ++disagreements <= 3)
                ADD_FAILURE() << name << " at " << instant << ": " << calendarOffset(calendar, instant)
                              << " against " << expected;
        }
    }
}

}  // namespace
}  // namespace zelmor
