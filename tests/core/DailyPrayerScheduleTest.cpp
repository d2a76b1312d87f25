/*
 * Tests the prayer-schedule helpers: the string form of each prayer kind, PrayerInfo equality, the
 * lookup of the transition video that leads into each prayer, and the text of the Hijri date for
 * an instant in a zone. Videos are looked up in a temporary folder that the test fills itself, and
 * Hijri instants are built through the Gregorian calendar of the same zone.
 */
#include "core/DailyPrayerSchedule.h"
#include "core/PrayerInfo.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>

namespace zelmor {
namespace {

TimeZone zone(const char* identifier)
{
    // value() throws for an unknown identifier, failing the test that asked.
    return TimeZone::named(identifier).value();
}

TEST(PrayerKindTest, RawValuesRoundTripExactlyAndInDayOrder)
{
    // The raw values are lowercase names in the order of the day, and allPrayerKinds keeps that
    // same order.
    const char* expected[] = {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"};
    ASSERT_EQ(allPrayerKinds.size(), std::size(expected));
    for (std::size_t i = 0; i < allPrayerKinds.size(); ++i) {
        EXPECT_EQ(rawValue(allPrayerKinds[i]), expected[i]);
        EXPECT_EQ(prayerKind(expected[i]), allPrayerKinds[i]);
    }
    // Matching is exact: a different case, surrounding spaces, empty text or another word gives
    // nullopt.
    for (const char* other : {"Fajr", "ISHA", " asr", "asr ", "", "jumuah", "sunset"})
        EXPECT_EQ(prayerKind(other), std::nullopt) << other;
}

TEST(PrayerInfoTest, EqualOnlyWithTheSameKindAndTime)
{
    const PrayerInfo dhuhr{PrayerInfo::Kind::dhuhr, 1741348800};
    EXPECT_EQ(dhuhr, (PrayerInfo{PrayerInfo::Kind::dhuhr, 1741348800}));
    // A time one second later, or a different kind, is enough to make two values unequal.
    EXPECT_NE(dhuhr, (PrayerInfo{PrayerInfo::Kind::dhuhr, 1741348801}));
    EXPECT_NE(dhuhr, (PrayerInfo{PrayerInfo::Kind::asr, 1741348800}));
}

TEST(TransitionVideoTest, EachKindFindsItsOwnVideoAndAMissingOneAffectsNoOther)
{
    const TemporaryFolder resources;
    // A prayer's video is named after the interval that ends at it: fajr gets the Isha-Fajr file,
    // sunrise the Fajr-Sunrise one and isha the Maghrib-Isha one.
    for (const char* name : {"06 - Isha-Fajr", "01 - Fajr-Sunrise", "02 - Sunrise-Dhuhr", "04 - Asr-Maghrib",
                             "05 - Maghrib-Isha"})
        std::ofstream(resources.path() / (std::string(name) + ".mp4")) << "video";
    // Not a video of ours: another extension, and a folder under the right name.
    std::ofstream(resources.path() / "03 - Dhuhr-Asr.mov") << "video";

    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::fajr, resources.path()), resources.path() / "06 - Isha-Fajr.mp4");
    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::sunrise, resources.path()),
              resources.path() / "01 - Fajr-Sunrise.mp4");
    // Only .mp4 files count, so asr, whose file is a .mov, has no video while the others are
    // found.
    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::asr, resources.path()), std::nullopt);
    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::isha, resources.path()),
              resources.path() / "05 - Maghrib-Isha.mp4");

    std::filesystem::remove(resources.path() / "05 - Maghrib-Isha.mp4");
    std::filesystem::create_directory(resources.path() / "05 - Maghrib-Isha.mp4");
    // A directory with the video's name is not taken for the video, and a folder that does not
    // exist gives nullopt.
    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::isha, resources.path()), std::nullopt);
    EXPECT_EQ(transitionVideoURL(PrayerInfo::Kind::maghrib, resources.path() / "absent"), std::nullopt);
}

struct HijriCase {
    const char* zone;
    DateComponents localTime;
    const char* expected;

    // Prints only the expected text, so a failing parameter is named by it in the output.
    friend void PrintTo(const HijriCase& c, std::ostream* os) { *os << c.expected; }
};

class HijriDateTextTest : public testing::TestWithParam<HijriCase> {};

TEST_P(HijriDateTextTest, WritesDayMonthNameAndYear)
{
    const HijriCase& c = GetParam();
    // The instant is built from the row's wall time in the row's zone, then written out in that
    // same zone.
    const double instant = Calendar::gregorian(zone(c.zone)).date(c.localTime).value();
    EXPECT_EQ(hijriDateText(instant, zone(c.zone)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    KnownDates, HijriDateTextTest,
    testing::Values(HijriCase{"UTC", {2026, 2, 26, 12, 0, 0}, "9 Ramadan 1447H"},
                    HijriCase{"Asia/Riyadh", {2025, 6, 26, 12, 0, 0}, "1 Muharram 1447H"},
                    HijriCase{"Asia/Riyadh", {2024, 6, 16, 12, 0, 0}, "10 Dhul-Hijjah 1445H"}));

TEST(HijriDateTextTest, FollowsTheZoneOfTheCalendar)
{
    // 23:30 UTC on 26 February 2026 is already the 27th in Tokyo.
    const double lateEvening = Calendar::gregorian(TimeZone::utc()).date({2026, 2, 26, 23, 30, 0}).value();
    EXPECT_EQ(hijriDateText(lateEvening, TimeZone::utc()), "9 Ramadan 1447H");
    EXPECT_EQ(hijriDateText(lateEvening, zone("Asia/Tokyo")), "10 Ramadan 1447H");

    // Without a zone, the system's own.
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "Asia/Tokyo", 1);
    // The overload without a zone follows TZ: Tokyo gives the 10th and UTC gives the 9th for the
    // same instant.
    EXPECT_EQ(hijriDateText(lateEvening), "10 Ramadan 1447H");
    ::setenv("TZ", "UTC", 1);
    EXPECT_EQ(hijriDateText(lateEvening), "9 Ramadan 1447H");
    saved ? ::setenv("TZ", saved->c_str(), 1) : ::unsetenv("TZ");
}

TEST(HijriDateTextTest, EmptyWhenTheCalendarCannotPlaceTheInstant)
{
    // NaN and infinity give an empty text rather than a date.
    EXPECT_EQ(hijriDateText(std::numeric_limits<double>::quiet_NaN(), TimeZone::utc()), "");
    EXPECT_EQ(hijriDateText(std::numeric_limits<double>::infinity(), TimeZone::utc()), "");
}

}  // namespace
}  // namespace zelmor
