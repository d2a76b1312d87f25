/*
 * Checks the text helpers of the notch against tables of inputs. The duration helpers return
 * nullopt for zero, negative, NaN and infinite spans and otherwise cut fractions off. The clock
 * text follows the zone it is given, not the system's, and shows "--:--" while the time zone is
 * still resolving. PrayerTimelineValues builds the countdown and the "Asr in …" headline from a
 * day made by day(), and gives "--:--" and an empty headline when there is no schedule.
 */
#include "notch/NotchTexts.h"
#include "notch/PrayerTimelineValues.h"

#include "NotchTestDays.h"

#include <gtest/gtest.h>

#include <limits>

namespace zelmor {
namespace {

using namespace notchtest;

struct DurationCase {
    double seconds;
    std::optional<std::string> minutePrecision;
    std::optional<std::string> secondPrecision;
};

class DurationTextTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, MinuteAndSecondPrecision)
{
    const DurationCase& c = GetParam();
    EXPECT_EQ(compactDurationText(c.seconds), c.minutePrecision);
    EXPECT_EQ(compactDurationTextWithSeconds(c.seconds), c.secondPrecision);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Fractions are cut, not rounded: 59.9 gives "59s" and 119.9 gives "1m 59s". Zero units are left
// out except a final "0s", so 3605 gives "1h 5s", and hours never roll over into days, so 90,000
// gives "25h".
INSTANTIATE_TEST_SUITE_P(Table, DurationTextTest,
                         testing::Values(DurationCase{0, std::nullopt, std::nullopt},
                                         DurationCase{-5, std::nullopt, std::nullopt},
                                         DurationCase{0.4, "<1m", "0s"},
                                         DurationCase{59, "<1m", "59s"},
                                         DurationCase{59.9, "<1m", "59s"},
                                         DurationCase{60, "1m", "1m 0s"},
                                         DurationCase{119.9, "1m", "1m 59s"},
                                         DurationCase{299, "4m", "4m 59s"},
                                         DurationCase{3599, "59m", "59m 59s"},
                                         DurationCase{3600, "1h", "1h 0s"},
                                         DurationCase{3605, "1h", "1h 5s"},
                                         DurationCase{3660, "1h 1m", "1h 1m 0s"},
                                         DurationCase{3725, "1h 2m", "1h 2m 5s"},
                                         DurationCase{46'799, "12h 59m", "12h 59m 59s"},
                                         DurationCase{90'000, "25h", "25h 0s"},
                                         DurationCase{std::numeric_limits<double>::quiet_NaN(), std::nullopt,
                                                      std::nullopt},
                                         DurationCase{infinity, std::nullopt, std::nullopt},
                                         DurationCase{-infinity, std::nullopt, std::nullopt}));

TEST(NotchTextsTest, DisplayNames)
{
    // The names follow the order of allPrayerKinds, which the loop walks by index.
    const char* names[] = {"Fajr", "Sunrise", "Dhuhr", "Asr", "Maghrib", "Isha"};
    for (std::size_t i = 0; i < allPrayerKinds.size(); ++i)
        EXPECT_EQ(displayName(allPrayerKinds[i]), names[i]);
}

struct ClockCase {
    const char* locale;
    bool use24HourClock;
    bool isResolvingTimeZone;
    int hour;
    int minute;
    const char* text;
};

class ClockTextTest : public testing::TestWithParam<ClockCase> {};

// In the location's zone, whatever the system's; am and pm stay English in every locale.
TEST_P(ClockTextTest, InTheLocationsZone)
{
    const ClockCase& c = GetParam();
    // The instant is built with at() in Karachi's zone, so the expected text holds whatever zone
    // the machine running the test is in.
    const TimeZone karachi = TimeZone::named("Asia/Karachi").value();
    EXPECT_EQ(clockText(at(karachi, 7, c.hour, c.minute), c.isResolvingTimeZone, karachi, c.use24HourClock, c.locale),
              c.text);
}

// A German locale still gets "am" and "pm", and a resolving time zone gives "--:--" whatever the
// locale or clock style.
INSTANTIATE_TEST_SUITE_P(Table, ClockTextTest,
                         testing::Values(ClockCase{"en_US", false, false, 0, 5, "12:05 am"},
                                         ClockCase{"en_US", true, false, 0, 5, "00:05"},
                                         ClockCase{"de_DE", false, false, 0, 5, "12:05 am"},
                                         ClockCase{"de_DE", true, false, 0, 5, "00:05"},
                                         ClockCase{"en_US", false, false, 15, 45, "3:45 pm"},
                                         ClockCase{"de_DE", false, false, 15, 45, "3:45 pm"},
                                         ClockCase{"en_US", true, false, 15, 45, "15:45"},
                                         ClockCase{"en_US", false, true, 15, 45, "--:--"},
                                         ClockCase{"de_DE", true, true, 0, 5, "--:--"}));

// The countdown and the subtitle of a snapshot with Asr next.
TEST(NotchTextsTest, CountdownAndSubtitle)
{
    const TimeZone utc = TimeZone::utc();
    const std::optional<DailyPrayerSchedule> today = day(utc, 7);
    // The fourth prayer of day()'s default times is the one at 15:30, which the display-name order
    // makes Asr.
    const double asr = today->prayers[3].time;
    struct Case {
        double secondsBeforeAsr;
        const char* countdown;
        const char* headline;
    };
    // 7,500 seconds is exactly 2h 5m, while any span under a minute, even half a second, reads
    // "<1m".
    for (const Case& c : {Case{7'500, "2h 5m", "Asr in 2h 5m"}, Case{30, "<1m", "Asr in <1m"},
                          Case{0.5, "<1m", "Asr in <1m"}}) {
        SCOPED_TRACE(c.secondsBeforeAsr);
        const PrayerTimelineValues values(today, std::nullopt, asr - c.secondsBeforeAsr);
        EXPECT_EQ(values.countdownText(), c.countdown);
        EXPECT_EQ(values.nextPrayerHeadline(), c.headline);
    }
    // With no schedule for today or tomorrow there is no next prayer, so the countdown shows
    // "--:--" and the headline is empty.
    const PrayerTimelineValues nothing(std::nullopt, std::nullopt, asr);
    EXPECT_EQ(nothing.countdownText(), "--:--");
    EXPECT_EQ(nothing.nextPrayerHeadline(), "");
}

}  // namespace
}  // namespace zelmor
