/*
 * Tests how prayer times become notification requests. buildNotificationRequests takes each day's
 * schedule, the location's zone, preferences, the clock format, an optional server copy and the
 * current time. It returns requests sorted by trigger, with an early and a start request for each
 * notified prayer. Identifiers join a prefix, the prayer's date in the zone, the prayer and the
 * request kind. The built-in texts, the time text and the identifier helpers are also checked on
 * their own, against two days of Karachi times.
 */
#include "reminders/PrayerNotificationFallbackCopy.h"
#include "reminders/PrayerNotificationPlanning.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using Kind = PrayerInfo::Kind;

const TimeZone karachi = TimeZone::named("Asia/Karachi").value();
// In UTF-8 this is 49 bytes: 33 ASCII characters, two three-byte curly quotation marks and the
// 10-character reference.
const std::string verse = "\u201CCall on Me and I will answer you.\u201D (Q 40.60)";

// Turns a local wall-clock time in March 2025 into an instant, so expected triggers can be written
// as local times.
double at(int day, int hour, int minuteOfHour, const TimeZone& timeZone = karachi)
{
    return Calendar::gregorian(timeZone).date({2025, 3, day, hour, minuteOfHour, 0}).value();
}

// Thursday 6 and Friday 7 March 2025 in Karachi; Friday's Dhuhr is at 13:05.
DailyPrayerSchedule day(int dayOfMonth)
{
    // Minute 65 after hour 12 relies on the calendar rolling over into the next hour. Every other
    // day uses 12:30.
    const int dhuhrMinute = dayOfMonth == 7 ? 65 : 30;
    return DailyPrayerSchedule{
        .date = at(dayOfMonth, 9, 0),
        .prayers = {{Kind::fajr, at(dayOfMonth, 5, 20)},
                    {Kind::sunrise, at(dayOfMonth, 6, 40)},
                    {Kind::dhuhr, at(dayOfMonth, 12, dhuhrMinute)},
                    {Kind::asr, at(dayOfMonth, 15, 50)},
                    {Kind::maghrib, at(dayOfMonth, 18, 20)},
                    {Kind::isha, at(dayOfMonth, 19, 40)}},
        .current = std::nullopt,
        .next = std::nullopt,
    };
}

PrayerNotificationPreferences allOn()
{
    PrayerNotificationPreferences preferences = PrayerNotificationPreferences::defaults();
    preferences.masterEnabled = true;
    return preferences;
}

// Only the given prayer has an entry, and kinds without an entry read as off.
PrayerNotificationPreferences only(Kind kind)
{
    return PrayerNotificationPreferences{.masterEnabled = true, .start = {{kind, true}}};
}

class NotificationPlanningTest : public testing::Test {
protected:
    std::vector<PrayerNotificationRequest> plan(const PrayerNotificationPreferences& preferences, double now,
                                                bool use24HourClock = true,
                                                const std::optional<PrayerNotificationCopyPayload>& copy = {}) const
    {
        // Uses the schedules member, which a test may replace before calling.
        return buildNotificationRequests(schedules, karachi, preferences, use24HourClock, copy, now);
    }

    static std::vector<std::string> identifiers(const std::vector<PrayerNotificationRequest>& requests)
    {
        std::vector<std::string> result;
        for (const auto& request : requests)
            result.push_back(request.identifier);
        return result;
    }

    std::vector<DailyPrayerSchedule> schedules{day(6), day(7)};
};

TEST(PrayerNotificationPreferencesTest, DefaultsAreOffWithEveryPrayerButSunriseOn)
{
    const PrayerNotificationPreferences defaults = PrayerNotificationPreferences::defaults();
    EXPECT_FALSE(defaults.masterEnabled);
    // There is one entry per prayer kind, sunrise included even though it is off.
    EXPECT_EQ(defaults.start.size(), allPrayerKinds.size());
    for (const Kind kind : allPrayerKinds)
        EXPECT_EQ(defaults.isEnabled(kind), kind != Kind::sunrise) << rawValue(kind);
    // A default-built value has no entries, and a missing kind reads as off.
    EXPECT_FALSE(PrayerNotificationPreferences{}.isEnabled(Kind::fajr));
}

TEST_F(NotificationPlanningTest, NothingIsPlannedWithoutTheMasterSwitchOrAnyPrayer)
{
    PrayerNotificationPreferences masterOff = allOn();
    masterOff.masterEnabled = false;
    PrayerNotificationPreferences allFalse = allOn();
    for (auto& [kind, on] : allFalse.start)
        on = false;
    // Master off, an empty map, every kind off and sunrise alone all yield an empty plan.
    for (const auto& preferences : {masterOff, PrayerNotificationPreferences{.masterEnabled = true, .start = {}},
                                    allFalse, only(Kind::sunrise)})
        EXPECT_TRUE(plan(preferences, at(6, 0, 0)).empty());
}

TEST_F(NotificationPlanningTest, PlansBothRequestsOfEveryPrayerButSunriseInTriggerOrder)
{
    PrayerNotificationPreferences preferences = allOn();
    preferences.start[Kind::sunrise] = true;  // still never notified
    // At midnight on the 6th every trigger on both days lies ahead: 2 days × 5 prayers × 2
    // requests gives 20.
    const auto requests = plan(preferences, at(6, 0, 0));

    // For each prayer the early request comes before the start request, prayers run in daily
    // order, and the 6th precedes the 7th.
    std::vector<std::string> expected;
    for (const char* date : {"2025-03-06", "2025-03-07"}) {
        for (const char* kind : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            for (const char* requestKind : {"before15", "start"})
                expected.push_back(std::string("com.zelmor.prayer.") + date + "." + kind + "." + requestKind);
        }
    }
    EXPECT_EQ(identifiers(requests), expected);
    ASSERT_EQ(requests.size(), 20u);
    // Fajr at 5:20 puts its early trigger at 5:05.
    EXPECT_EQ(requests[0], (PrayerNotificationRequest{"com.zelmor.prayer.2025-03-06.fajr.before15",
                                                      at(6, 5, 5), "Fajr is in 15 minutes", verse}));
    EXPECT_EQ(requests[1], (PrayerNotificationRequest{"com.zelmor.prayer.2025-03-06.fajr.start", at(6, 5, 20),
                                                      "Fajr is here", "It's time for Fajr."}));
    // Index 6 is the 6th's Maghrib early request, after two requests each for Fajr, Dhuhr and Asr.
    // 18:20 less 25 minutes is 17:55.
    EXPECT_EQ(requests[6].triggerDate, at(6, 17, 55));  // Maghrib's early request comes 25 minutes ahead
    EXPECT_EQ(requests[6].title, "Maghrib is in 25 minutes");
}

struct NowCase {
    const char* name;
    Kind kind;
    double now;
    std::vector<std::string> expected;

    // Lets gtest print a failing case by its name.
    friend void PrintTo(const NowCase& c, std::ostream* os) { *os << c.name; }
};

class StrictlyLaterTest : public NotificationPlanningTest, public testing::WithParamInterface<NowCase> {};

TEST_P(StrictlyLaterTest, KeepsOnlyTriggersAfterNow)
{
    const NowCase& c = GetParam();
    // A trigger equal to now is dropped; only strictly later ones stay.
    EXPECT_EQ(identifiers(plan(only(c.kind), c.now)), c.expected);
}

const std::string asrStart = "com.zelmor.prayer.2025-03-06.asr.start";
const std::string asrEarly = "com.zelmor.prayer.2025-03-06.asr.before15";
const std::string maghribStart = "com.zelmor.prayer.2025-03-06.maghrib.start";
const std::string maghribEarly = "com.zelmor.prayer.2025-03-06.maghrib.before15";
const std::string tomorrowAsrEarly = "com.zelmor.prayer.2025-03-07.asr.before15";
const std::string tomorrowAsrStart = "com.zelmor.prayer.2025-03-07.asr.start";

// Asr at 15:50 has its early trigger at 15:35. So now = 15:50 drops both of the 6th's requests,
// 15:35 or 15:40 drops only the early one, and 15:34 keeps both. Maghrib's early trigger, 17:55,
// falls between 17:50 and 18:00. On the 8th both days are past.
INSTANTIATE_TEST_SUITE_P(
    NotificationPlanningTest, StrictlyLaterTest,
    testing::Values(
        NowCase{"prayerTimeIsNow", Kind::asr, at(6, 15, 50), {tomorrowAsrEarly, tomorrowAsrStart}},
        NowCase{"earlyTriggerIsNow", Kind::asr, at(6, 15, 35), {asrStart, tomorrowAsrEarly, tomorrowAsrStart}},
        NowCase{"tenMinutesAhead", Kind::asr, at(6, 15, 40), {asrStart, tomorrowAsrEarly, tomorrowAsrStart}},
        NowCase{"sixteenMinutesAhead", Kind::asr, at(6, 15, 34),
                {asrEarly, asrStart, tomorrowAsrEarly, tomorrowAsrStart}},
        NowCase{"maghribTwentyMinutesAhead", Kind::maghrib, at(6, 18, 0),
                {maghribStart, "com.zelmor.prayer.2025-03-07.maghrib.before15",
                 "com.zelmor.prayer.2025-03-07.maghrib.start"}},
        NowCase{"maghribThirtyMinutesAhead", Kind::maghrib, at(6, 17, 50),
                {maghribEarly, maghribStart, "com.zelmor.prayer.2025-03-07.maghrib.before15",
                 "com.zelmor.prayer.2025-03-07.maghrib.start"}},
        NowCase{"afterBothDays", Kind::asr, at(8, 0, 0), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationPlanningTest, AnEarlyRequestOnTheEveningBeforeKeepsItsPrayersDate)
{
    schedules = {day(6)};
    // Moves the 6th's Fajr to 00:10 on the 7th while the schedule's own date stays the 6th.
    schedules[0].prayers[0].time = at(7, 0, 10);
    const auto requests = plan(only(Kind::fajr), at(6, 20, 0));
    ASSERT_EQ(requests.size(), 2u);
    // The early trigger falls at 23:55 on the 6th, yet the identifier carries the 7th: the
    // prayer's date, not the trigger's.
    EXPECT_EQ(requests[0].identifier, "com.zelmor.prayer.2025-03-07.fajr.before15");
    EXPECT_EQ(requests[0].triggerDate, at(6, 23, 55));
}

TEST_F(NotificationPlanningTest, FridayDhuhrIsJumuahWithTheTimeInTheChosenClock)
{
    schedules = {day(7)};
    // The true argument selects the 24-hour clock.
    const auto twentyFourHour = plan(only(Kind::dhuhr), at(7, 0, 0), true);
    ASSERT_EQ(twentyFourHour.size(), 2u);
    EXPECT_EQ(twentyFourHour[0], (PrayerNotificationRequest{"com.zelmor.prayer.2025-03-07.dhuhr.before15",
                                                            at(7, 12, 50), "Jumu'ah is in 15 minutes",
                                                            "Jumu'ah starts in 15 minutes (13:05)."}));
    EXPECT_EQ(twentyFourHour[1], (PrayerNotificationRequest{"com.zelmor.prayer.2025-03-07.dhuhr.start", at(7, 13, 5),
                                                            "Jumu'ah is here", "It's time for Jumu'ah."}));

    // The day-period symbol is the user's locale's.
    const std::string twelveHourBody = plan(only(Kind::dhuhr), at(7, 0, 0), false)[0].body;
    EXPECT_EQ(twelveHourBody.rfind("Jumu'ah starts in 15 minutes (1:05 ", 0), 0u) << twelveHourBody;
    EXPECT_EQ(twelveHourBody.substr(twelveHourBody.size() - 2), ").");
    EXPECT_EQ(twelveHourBody.find("13:05"), std::string::npos);
}

TEST(NotificationTextTest, BuiltInTextsOfEachPrayer)
{
    const double thursday = at(6, 12, 30);
    const std::pair<Kind, PrayerNotificationCopy> startTexts[] = {
        {Kind::fajr, {"Fajr is here", "It's time for Fajr."}},
        {Kind::dhuhr, {"Dhuhr is here", "It's time for Dhuhr."}},
        {Kind::asr, {"Asr is here", "It's time for Asr."}},
        {Kind::maghrib, {"Maghrib is here", "It's time for Maghrib."}},
        {Kind::isha, {"Isha is here", "It's time for Isha."}},
    };
    for (const auto& [kind, copy] : startTexts)
        EXPECT_EQ(fallbackStartCopy(kind, thursday, karachi), copy) << rawValue(kind);

    const std::pair<Kind, PrayerNotificationCopy> earlyTexts[] = {
        {Kind::fajr, {"Fajr is in 15 minutes", verse}},
        {Kind::dhuhr, {"Dhuhr is in 15 minutes", "You can pray Duha, a prayer which wipes away sins."}},
        {Kind::asr, {"Asr is in 15 minutes", verse}},
        {Kind::maghrib, {"Maghrib is in 25 minutes", verse}},
        {Kind::isha, {"Isha is in 15 minutes", verse}},
    };
    for (const auto& [kind, copy] : earlyTexts)
        EXPECT_EQ(fallbackBefore15Copy(kind, thursday, karachi, true), copy) << rawValue(kind);
    EXPECT_EQ(verse.size(), 49u);

    // Friday 12:30 in Karachi is Thursday evening in Los Angeles: the location's zone decides.
    const double fridayNoon = at(7, 12, 30);
    EXPECT_EQ(fallbackStartCopy(Kind::dhuhr, fridayNoon, karachi).title, "Jumu'ah is here");
    EXPECT_EQ(fallbackStartCopy(Kind::dhuhr, fridayNoon, TimeZone::named("America/Los_Angeles").value()).title,
              "Dhuhr is here");
    // On a Friday only Dhuhr is renamed; Asr keeps its name.
    EXPECT_EQ(fallbackStartCopy(Kind::asr, fridayNoon, karachi).title, "Asr is here");
}

TEST(NotificationTextTest, TimeTextFollowsTheClockFormatInTheLocationsZone)
{
    const double afternoon = at(7, 13, 5);
    // Karachi is five hours ahead of UTC, so 13:05 there reads 08:05 in UTC. The twelve-hour form
    // drops the leading zero, and only its "8:05 " prefix is checked.
    EXPECT_EQ(notificationTimeText(afternoon, karachi, true), "13:05");
    EXPECT_EQ(notificationTimeText(afternoon, TimeZone::utc(), true), "08:05");
    EXPECT_EQ(notificationTimeText(afternoon, TimeZone::utc(), false).rfind("8:05 ", 0), 0u);
}

TEST_F(NotificationPlanningTest, AServerTextReplacesTheBodyButNeverTheTitle)
{
    // Only start.common carries text; before15 is left empty.
    const PrayerNotificationCopyPayload copy{
        .version = "v1",
        .rollout = PrayerNotificationCopyRollout{1},
        .start = {{"from the server"}, {}},
        .before15 = {},
    };
    const auto requests = plan(allOn(), at(6, 0, 0), true, copy);
    const auto builtIn = plan(allOn(), at(6, 0, 0), true);
    ASSERT_EQ(requests.size(), 20u);
    ASSERT_EQ(builtIn.size(), 20u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        const bool start = request.identifier.ends_with(".start");
        EXPECT_EQ(request.identifier, builtIn[i].identifier);
        // Early requests have no server text and keep the built-in body, while every start request
        // takes the server line.
        EXPECT_EQ(request.body, start ? "from the server" : builtIn[i].body) << request.identifier;
        EXPECT_EQ(request.title, builtIn[i].title) << request.identifier;
    }
    // Index 1 is the 6th's Fajr start, whose title stays the built-in one.
    EXPECT_EQ(requests[1].title, "Fajr is here");
}

TEST_F(NotificationPlanningTest, EqualTriggersKeepTheirBuildingOrder)
{
    // Each prayer's early request shares the previous prayer's time, on both days: eight ties in a
    // full plan of 20, where an unstable sort reorders equal elements.
    for (auto& schedule : schedules) {
        // Tells the two fixture days apart by their 9:00 dates.
        const int dayOfMonth = schedule.date == day(6).date ? 6 : 7;
        // Traced: Dhuhr at 5:15 puts its early trigger at 5:00, Fajr's start. Asr 5:30 gives 5:15,
        // Maghrib 5:55 less 25 minutes gives 5:30, and Isha 6:10 gives 5:55. Sunrise at 5:05 is
        // never notified, so these are the day's four ties.
        schedule.prayers[0].time = at(dayOfMonth, 5, 0);
        schedule.prayers[1].time = at(dayOfMonth, 5, 5);
        schedule.prayers[2].time = at(dayOfMonth, 5, 15);
        schedule.prayers[3].time = at(dayOfMonth, 5, 30);
        schedule.prayers[4].time = at(dayOfMonth, 5, 55);
        schedule.prayers[5].time = at(dayOfMonth, 6, 10);
    }
    // A prayer's start is built before the next prayer's early request, so it comes first.
    std::vector<std::string> expected;
    for (const std::string date : {"2025-03-06", "2025-03-07"})
        for (const char* request : {"fajr.before15", "fajr.start", "dhuhr.before15", "dhuhr.start", "asr.before15",
                                    "asr.start", "maghrib.before15", "maghrib.start", "isha.before15", "isha.start"})
            expected.push_back("com.zelmor.prayer." + date + "." + request);
    // The expected order holds only if sorting by trigger keeps equal triggers in building order.
    const auto requests = plan(allOn(), at(6, 0, 0));
    ASSERT_EQ(requests.size(), 20u);
    EXPECT_EQ(identifiers(requests), expected);
}

TEST(NotificationIdentifierTest, FormatsThePrayersDateInTheGivenCalendarAndZeroesWhatItCannotRead)
{
    const double maghrib = at(7, 18, 20);
    // 18:20 on the 7th in Karachi.
    EXPECT_EQ(prayerNotificationIdentifier(prayerNotificationDay(Calendar::gregorian(karachi), maghrib), Kind::maghrib,
                                           PrayerNotificationRequestKind::before15),
              "com.zelmor.prayer.2025-03-07.maghrib.before15");
    // The same instant is 03:20 on the 8th in Kiritimati, fourteen hours ahead of UTC, so the date
    // follows the calendar's zone.
    EXPECT_EQ(prayerNotificationDay(Calendar::gregorian(TimeZone::named("Pacific/Kiritimati").value()), maghrib),
              "2025-03-08");
    // A NaN instant yields an all-zero date instead of failing.
    EXPECT_EQ(prayerNotificationDay(Calendar::gregorian(karachi), std::numeric_limits<double>::quiet_NaN()),
              "0000-00-00");
}

}  // namespace
}  // namespace zelmor
