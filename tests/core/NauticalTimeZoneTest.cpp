#include "core/Calendar.h"
#include "platform/TimeZoneBoundaries.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zelmor
