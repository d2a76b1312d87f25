/*
 * Tests the scheduler that replaces the app's pending prayer notifications. Each reschedule is
 * expected to remove pending requests that carry the prayer prefix while keeping other apps'
 * requests. It adds the newly planned requests only when the master switch and authorization
 * allow, then logs how many were planned. A fake notification centre applies adds and removals at
 * the call and can hold, duplicate or drop its answers. That lets tests interleave overlapping
 * runs and release the scheduler mid-run. Expected identifiers come from buildNotificationRequests
 * given the same inputs. Click handling, foreground presentation and the permission request are
 * checked too.
 */
#include "ReminderTestSupport.h"

#include "async/Completion.h"
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerNotificationPlanning.h"
#include "reminders/PrayerNotificationScheduler.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <set>

namespace zelmor {
namespace {

using Kind = PrayerInfo::Kind;
using Ids = std::vector<std::string>;

const TimeZone karachi = TimeZone::named("Asia/Karachi").value();

double at(int day, int hour, int minute)
{
    return Calendar::gregorian(karachi).date({2025, 3, day, hour, minute, 0}).value();
}

DailyPrayerSchedule day(int d)
{
    return scheduleOf(at(d, 5, 20), at(d, 6, 40), at(d, 12, 30), at(d, 15, 50), at(d, 18, 20), at(d, 19, 40));
}

PrayerNotificationPreferences allOn()
{
    auto preferences = PrayerNotificationPreferences::defaults();
    preferences.masterEnabled = true;
    return preferences;
}

// A notification centre whose answers the test releases. Adds and removals apply at the call,
// as the system's do; what a completion reports is fixed at the call too.
class FakeCenter final : public UserNotificationCenter {
public:
    // once answers each call a single time, twice runs the reply at once and then again, and never
    // drops it.
    enum class Answering { once, twice, never };

    void getAuthorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override
    {
        // The status is copied at the call, so changing it later does not alter an answer already
        // held.
        answer([completion, status = status] { completion(status); });
    }
    void requestAuthorization(unsigned options,
                              std::function<void(bool, std::optional<std::string>)> completion) override
    {
        requestedOptions = options;
        answer([completion, granted = grant, error = grantError] { completion(granted, error); });
    }
    void getPendingRequests(std::function<void(std::vector<NotificationRequest>)> completion) override
    {
        // The list is copied at the call, so a held answer reports pending requests as they stood
        // then.
        answer([completion, snapshot = pending] { completion(snapshot); });
    }
    void add(NotificationRequest request, ErrorCompletion completion) override
    {
        std::optional<std::string> error;
        // A refused identifier gets an error and is not added. Any other add replaces a request
        // with the same identifier.
        if (refused.contains(request.identifier)) {
            error = "refused";
        } else {
            std::erase_if(pending, [&](const auto& p) { return p.identifier == request.identifier; });
            pending.push_back(request);
        }
        answer([completion, error] { completion(error); });
    }
    void removePendingRequests(const std::vector<std::string>& identifiers) override
    {
        std::erase_if(pending, [&](const auto& p) {
            return std::find(identifiers.begin(), identifiers.end(), p.identifier) != identifiers.end();
        });
    }
    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate>) override {}

    Ids pendingIds() const
    {
        Ids ids;
        for (const auto& p : pending)
            ids.push_back(p.identifier);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Releases held answers, oldest or newest first, running the executor between them.
    void releaseAll(ManualExecutor& executor, bool newestFirst = false)
    {
        executor.runUntilIdle();
        while (!held.empty()) {
            // Taking from the back replays the newest call first, so answers arrive out of order.
            auto next = newestFirst ? held.back() : held.front();
            newestFirst ? held.pop_back() : held.pop_front();
            next();
            executor.runUntilIdle();
        }
    }

    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    bool grant = true;
    std::optional<std::string> grantError;
    std::optional<unsigned> requestedOptions;
    std::set<std::string> refused;
    std::vector<NotificationRequest> pending;
    bool holding = false;
    Answering answering = Answering::once;
    std::deque<std::function<void()>> held;

private:
    void answer(std::function<void()> reply)
    {
        if (answering == Answering::never)
            return;  // the handler is dropped unanswered
        // In twice mode the reply runs immediately and again below, held or direct, so the
        // scheduler sees a duplicate answer.
        if (answering == Answering::twice)
            reply();
        if (holding)
            held.push_back(std::move(reply));
        else
            reply();
    }
};

struct SchedulerTest : testing::Test {
    // The clock starts at 9:00 on the 6th, after that day's Fajr and its early trigger.
    ManualExecutor executor{at(6, 9, 0)};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    FakeCenter center;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<PrayerNotificationScheduler> scheduler =
        std::make_shared<PrayerNotificationScheduler>(executor, center, nullptr);
    std::vector<DailyPrayerSchedule> days{day(6), day(7)};

    void SetUp() override { AppLog::setSink(log); }
    void TearDown() override { AppLog::setSink(nullptr); }

    void reschedule(const PrayerNotificationPreferences& preferences, std::vector<DailyPrayerSchedule> schedules = {})
    {
        // An empty list stands for the fixture's two days, so a truly empty plan needs a direct
        // call.
        scheduler->reschedule(schedules.empty() ? days : schedules, karachi, preferences, true, executor.now());
    }
    Ids planned(const PrayerNotificationPreferences& preferences, std::vector<DailyPrayerSchedule> schedules = {},
                std::optional<PrayerNotificationCopyPayload> copy = {})
    {
        Ids ids;
        for (const auto& r : buildNotificationRequests(schedules.empty() ? days : schedules, karachi, preferences,
                                                       true, copy, executor.now()))
            ids.push_back(r.identifier);
        // Sorted to match pendingIds, which sorts too, so the two lists compare directly.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SchedulerTest, PrefixedRequestsAreReplacedWhenMasterAndStatusAllow)
{
    using Status = NotificationAuthorizationStatus;
    struct Case {
        bool master;
        Status status;
        bool adds;
    };
    // Requests are added only with master on and status authorized or provisional. notDetermined,
    // denied and ephemeral add nothing.
    const Case cases[] = {
        {false, Status::authorized, false}, {true, Status::notDetermined, false}, {true, Status::denied, false},
        {true, Status::authorized, true},   {true, Status::provisional, true},    {true, Status::ephemeral, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.master << " " << static_cast<int>(c.status));
        log->clear();
        center.status = c.status;
        // One stale request with the prayer prefix and one from another app. The stale one is
        // expected gone in every case and the other kept.
        center.pending = {{"com.zelmor.prayer.2025-03-01.fajr.start", "old", "", at(6, 10, 0)},
                          {"other.app.request", "theirs", "", at(6, 10, 0)}};
        auto preferences = allOn();
        preferences.masterEnabled = c.master;
        reschedule(preferences);
        executor.runUntilIdle();
        auto expected = c.adds ? planned(preferences) : Ids{};
        expected.push_back("other.app.request");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(center.pendingIds(), expected);
        // At 9:00 on the 6th Fajr's two requests are past, so 20 become 18. Nothing is logged when
        // nothing is added.
        EXPECT_EQ(log->messages(), c.adds ? Ids{"Scheduled 18 prayer notifications"} : Ids{});
    }
}

TEST_F(SchedulerTest, TriggersAreTheInstantsOfThePlanWhateverTheSystemZone)
{
    // Only Dhuhr is on over two days, giving four requests.
    reschedule(PrayerNotificationPreferences{.masterEnabled = true, .start = {{Kind::dhuhr, true}}});
    executor.runUntilIdle();
    ASSERT_EQ(center.pending.size(), 4u);
    // Pending order is add order. The first entry is the 6th's early request, 15 minutes before
    // 12:30.
    EXPECT_EQ(center.pending[0].triggerDate, at(6, 12, 15));
    EXPECT_EQ(center.pending[1].triggerDate, at(6, 12, 30));
    EXPECT_EQ(center.pending[1].title, "Dhuhr is here");
}

TEST_F(SchedulerTest, ARefusedRequestIsLoggedAndTheRestAdded)
{
    center.refused = {"com.zelmor.prayer.2025-03-06.asr.start"};
    reschedule(allOn());
    executor.runUntilIdle();
    // 18 planned, less the one refused.
    EXPECT_EQ(center.pending.size(), 17u);
    // The refusal is logged first, and the logged count is the plan's size, not the number
    // accepted.
    EXPECT_EQ(log->messages(), (Ids{"Failed to schedule notification com.zelmor.prayer.2025-03-06.asr.start: refused",
                                    "Scheduled 18 prayer notifications"}));
}

TEST_F(SchedulerTest, AnEmptyPlanStillClearsAndLogsZero)
{
    center.pending = {{"com.zelmor.prayer.2025-03-01.fajr.start", "old", "", at(6, 10, 0)}};
    // Through the helper an empty list means the fixture days, so this first run schedules 18. The
    // direct call then plans nothing and is expected to clear them.
    reschedule(allOn(), {});
    scheduler->reschedule({}, karachi, allOn(), true, executor.now());
    executor.runUntilIdle();
    EXPECT_TRUE(center.pending.empty());
    EXPECT_EQ(log->messages().back(), "Scheduled 0 prayer notifications");
}

TEST_F(SchedulerTest, TheCachedServerCopyReachesTheBodies)
{
    PrayerNotificationCopyPayload copy;
    copy.version = "v1";
    copy.rollout = PrayerNotificationCopyRollout{1};
    copy.start.common = {"From the server"};
    copy.before15.common = {"Soon, from the server"};
    settings.setCachedPrayerNotificationCopy(copy);
    // A client that answers at once. The store is never started, so only the cached copy reaches
    // the scheduler.
    struct NoFetch final : PrayerNotificationCopyFetching {
        Task<std::string> registerDevice() override { co_return ""; }
        Task<PrayerNotificationCopyPayload> getPrayerNotificationCopy() override { co_return PrayerNotificationCopyPayload{}; }
    } client;
    auto store = std::make_shared<PrayerNotificationCopyStore>(executor, executor, client, settings, 86'400);
    auto withCopy = std::make_shared<PrayerNotificationScheduler>(executor, center, store.get());
    withCopy->reschedule(days, karachi, allOn(), true, executor.now());
    executor.runUntilIdle();
    ASSERT_FALSE(center.pending.empty());
    // At 9:00 the first request added is the 6th's Dhuhr early request, so its body comes from
    // before15.
    EXPECT_EQ(center.pending[0].body, "Soon, from the server");
}

TEST_F(SchedulerTest, OverlappingReschedulesLeaveTheNewestPlanPending)
{
    auto asrOff = allOn();
    asrOff.start[Kind::asr] = false;
    auto masterOff = allOn();
    masterOff.masterEnabled = false;
    struct Call {
        PrayerNotificationPreferences preferences;
        std::vector<DailyPrayerSchedule> schedules;
    };
    // The plan of each sequence's last call is the one expected to remain. The second sequence
    // ends with master off, and the fourth moves to the 7th and 8th.
    const std::vector<std::vector<Call>> sequences = {
        {{allOn(), {}}, {asrOff, {}}},
        {{allOn(), {}}, {masterOff, {}}},
        {{masterOff, {}}, {allOn(), {}}},
        {{allOn(), {}}, {asrOff, {}}, {allOn(), {day(7), day(8)}}},
        {{allOn(), {}}, {masterOff, {}}, {asrOff, {}}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const auto& calls = sequences[s];
        // Each later call comes after `releasesBetween` answers of the earlier runs.
        for (int releasesBetween : {0, 1, 2, 5}) {
            for (bool newestFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << "sequence " << s << ", " << releasesBetween << " answers between, "
                                                << (newestFirst ? "newest" : "oldest") << " answered first");
                // Resets the shared centre between combinations, and holding makes every answer
                // wait in the queue.
                center.pending.clear();
                center.held.clear();
                center.holding = true;
                for (const auto& call : calls) {
                    reschedule(call.preferences, call.schedules);
                    executor.runUntilIdle();
                    // Releasing none, one, two or five answers before the next call catches the
                    // earlier runs at different steps.
                    for (int i = 0; i < releasesBetween && !center.held.empty(); ++i) {
                        auto next = newestFirst ? center.held.back() : center.held.front();
                        newestFirst ? center.held.pop_back() : center.held.pop_front();
                        next();
                        executor.runUntilIdle();
                    }
                }
                center.releaseAll(executor, newestFirst);
                const auto& newest = calls.back();
                // When the newest call has master off, nothing is expected to stay pending.
                EXPECT_EQ(center.pendingIds(), newest.preferences.masterEnabled
                                                   ? planned(newest.preferences, newest.schedules)
                                                   : Ids{});
            }
        }
    }
}

TEST_F(SchedulerTest, AnswersCalledTwiceOrNeverLeaveLaterRunsWorking)
{
    // Every answer arrives twice, and the result is still expected to be exactly the plan.
    center.answering = FakeCenter::Answering::twice;
    reschedule(allOn());
    executor.runUntilIdle();
    EXPECT_EQ(center.pendingIds(), planned(allOn()));

    center.answering = FakeCenter::Answering::never;  // the list never comes: nothing is added
    center.pending.clear();
    reschedule(allOn());
    executor.runUntilIdle();
    EXPECT_TRUE(center.pending.empty());

    // Answers resume, and a run left waiting forever is expected not to block this one.
    center.answering = FakeCenter::Answering::once;
    reschedule(allOn());
    executor.runUntilIdle();
    EXPECT_EQ(center.pendingIds(), planned(allOn()));
}

TEST_F(SchedulerTest, AReleasedSchedulerStopsItsRun)
{
    center.holding = true;
    reschedule(allOn());
    executor.runUntilIdle();
    // Releases the scheduler while its answers are held. Releasing them afterwards is expected to
    // add nothing.
    scheduler.reset();
    center.releaseAll(executor);
    EXPECT_TRUE(center.pending.empty());
}

TEST_F(SchedulerTest, ClicksOnOurNotificationsOpenThePanel)
{
    int opened = 0;
    int completed = 0;
    scheduler->didReceiveNotificationResponse({"com.zelmor.prayer.2025-03-06.asr.start", "default"}, [&] { ++completed; });
    executor.runUntilIdle();
    EXPECT_EQ(completed, 1);  // no callback set: only the completion

    scheduler->onOpenPanel = [&] { ++opened; };
    scheduler->didReceiveNotificationResponse({"com.zelmor.prayer.2025-03-06.asr.start", "default"}, [&] { ++completed; });
    // An identifier without the prayer prefix only completes; it does not open the panel.
    scheduler->didReceiveNotificationResponse({"com.other.app.1", "default"}, [&] { ++completed; });
    executor.runUntilIdle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(completed, 3);
}

TEST_F(SchedulerTest, NotificationsShowWhileRunning)
{
    std::optional<unsigned> options;
    scheduler->willPresentNotification({"anything", "", "", 0}, [&](unsigned o) { options = o; });
    executor.runUntilIdle();
    // The options handed back are pinned at 26 for any notification.
    EXPECT_EQ(options, 26u);
}

TEST_F(SchedulerTest, PermissionBringsTheAppForwardAndReportsTheGrantedFlag)
{
    struct Case {
        bool grant;
        std::optional<std::string> error;
    };
    int activated = 0;
    scheduler->onActivateApplication = [&] { ++activated; };
    // The granted flag is passed through as the centre gave it, even alongside an error, and any
    // error is logged with its text.
    for (const auto& c : {Case{true, std::nullopt}, Case{false, std::nullopt}, Case{false, "no server"}, Case{true, "odd"}}) {
        log->clear();
        center.grant = c.grant;
        center.grantError = c.error;
        activated = 0;
        auto granted = spawn(executor, scheduler->requestAuthorization());
        executor.runUntilIdle();
        EXPECT_EQ(activated, 1);
        // The options requested are pinned at 6.
        EXPECT_EQ(center.requestedOptions, 6u);
        EXPECT_EQ(granted.result(), c.grant);
        EXPECT_EQ(log->messages(), c.error ? Ids{"Notification authorization failed: " + *c.error} : Ids{});
    }
    // When the centre never answers, the request is expected to resolve to false.
    center.answering = FakeCenter::Answering::never;
    auto granted = spawn(executor, scheduler->requestAuthorization());
    executor.runUntilIdle();
    EXPECT_FALSE(granted.result());
}

}  // namespace
}  // namespace zelmor
