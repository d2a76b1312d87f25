/*
 * Tests the in-process notification center against a manual executor that moves a wall clock and a
 * monotonic time, a recording display, an in-memory defaults store and a log sink. Each fixture
 * builds a center from these fakes. Tests add requests, advance time or set the wall clock, and
 * fire wake or clock-move events. They then check what the display was asked to show, what stays
 * pending and how many timers remain. The last test checks SystemEvents subscriptions on their
 * own.
 */
#include "async/ManualExecutor.h"
#include "platform/notifications/InProcessNotificationCenter.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelmor;

namespace {

// Wall-clock seconds at which the executor starts; triggers in the tests are written as offsets
// from it.
constexpr double start = 1'700'000'000;

// Remembers what it was asked to show and answers as the test says.
class RecordingDisplay final : public NotificationDisplay {
public:
    // Answers at once with serverError; nullopt means a server answered, so setting it makes
    // consent requests fail.
    void checkServer(ErrorCompletion completion) override { completion(serverError); }
    void show(const NotificationRequest& request, ErrorCompletion completion) override
    {
        // The identifier is recorded before the completion, so shown lists every attempt even when
        // showError makes it fail.
        shown.push_back(request.identifier);
        completion(showError);
    }
    void setResponseHandler(std::function<void(const NotificationResponse&)> handler) override
    {
        // Kept so a test can act as the user by calling respond with a response.
        respond = std::move(handler);
    }

    std::optional<std::string> serverError;
    std::optional<std::string> showError;
    std::vector<std::string> shown;
    std::function<void(const NotificationResponse&)> respond;
};

// Delegate that answers every presentation question with options and records the identifier of
// each click.
class ScriptedDelegate final : public UserNotificationCenterDelegate {
public:
    void willPresentNotification(const NotificationRequest&, std::function<void(unsigned)> completionHandler) override
    {
        // Answers synchronously, so a test can change options between two adds and each show uses
        // the value current at its trigger.
        completionHandler(options);
    }
    void didReceiveNotificationResponse(const NotificationResponse& response, std::function<void()> completionHandler) override
    {
        clicked.push_back(response.requestIdentifier);
        completionHandler();
    }

    unsigned options = NotificationPresentationOption::banner;
    std::vector<std::string> clicked;
};

struct CenterTest : testing::Test {
    ManualExecutor executor{start};
    InMemoryUserDefaults defaults;
    RecordingDisplay display;
    SystemEvents events;
    CapturingLogSink log;
    // Declared last, so every fake it is given is constructed before it and destroyed after it.
    InProcessNotificationCenter center{executor, executor, defaults, display, events, log};

    void add(const std::string& id, double trigger)
    {
        // Starts as a sentinel so that a completion that never runs fails the check; only a call
        // with nullopt passes.
        std::optional<std::string> error = "not called";
        center.add({id, "title", "body", trigger}, [&](auto e) { error = e; });
        EXPECT_EQ(error, std::nullopt);
    }
    std::vector<std::string> pending()
    {
        std::vector<std::string> ids;
        // ids is returned right after this call, so the check relies on the center calling back
        // synchronously.
        center.getPendingRequests([&](auto requests) {
            for (const auto& r : requests)
                ids.push_back(r.identifier);
        });
        return ids;
    }
};

using Ids = std::vector<std::string>;

}  // namespace

TEST_F(CenterTest, ShowsDueRequestsInTriggerOrderAndKeepsTheAddedOrderWhilePending)
{
    // Added out of trigger order: pending keeps the order of adding, while showing follows the
    // triggers.
    add("b", start + 20);
    add("a", start + 10);
    add("c", start + 30);
    EXPECT_EQ(pending(), (Ids{"b", "a", "c"}));
    // 9.9 seconds stops just short of the first trigger at +10; the next 20.1 seconds reach +30,
    // where all three are due.
    executor.advance(9.9);
    EXPECT_TRUE(display.shown.empty());
    executor.advance(20.1);
    EXPECT_EQ(display.shown, (Ids{"a", "b", "c"}));
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST_F(CenterTest, SameIdentifierReplacesAndRemovedRequestsNeverShow)
{
    add("a", start + 10);
    add("b", start + 20);
    // Re-adding "a" replaces the first one and moves it behind "b".
    add("a", start + 30);
    EXPECT_EQ(pending(), (Ids{"b", "a"}));
    // An unknown identifier in the list is ignored.
    center.removePendingRequests({"b", "unknown"});
    // At +25 the replaced trigger of "a" at +10 has passed, yet nothing shows, so only the +30
    // trigger survived.
    executor.advance(25);
    EXPECT_TRUE(display.shown.empty());
    executor.advance(5);
    EXPECT_EQ(display.shown, (Ids{"a"}));
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

TEST_F(CenterTest, ARequestAddedWithItsTriggerPastIsNeverShown)
{
    // Both a trigger one second past and one equal to the current wall time are dropped rather
    // than kept pending.
    add("past", start - 1);
    add("now", start);
    executor.advance(1000);
    EXPECT_TRUE(display.shown.empty());
    EXPECT_TRUE(pending().empty());
}

TEST_F(CenterTest, ClockSetBackReArmsInsteadOfShowingEarly)
{
    add("a", start + 100);
    executor.setWallTime(start - 50);  // the timer still fires after 100 monotonic seconds
    // The timer fires at wall time start+50, 50 seconds short of the trigger, so the center arms
    // again for the remaining 50 seconds.
    executor.advance(100);
    EXPECT_TRUE(display.shown.empty());
    EXPECT_EQ(pending(), (Ids{"a"}));
    executor.advance(49);
    EXPECT_TRUE(display.shown.empty());
    executor.advance(1);
    EXPECT_EQ(display.shown, (Ids{"a"}));
}

TEST_F(CenterTest, AfterSuspendShowsWhatIsSlightlyLateAndDropsWhatIsStale)
{
    struct Case {
        double lateBy;
        bool shown;
    };
    // Each case reuses "a"; since pending ends empty every time, no case inherits a request from
    // the one before.
    for (auto [lateBy, shown] : {Case{60, true}, Case{120, true}, Case{600, false}}) {
        SCOPED_TRACE(lateBy);
        display.shown.clear();
        // now() follows the wall time the previous case left, so each case starts later than the
        // last.
        const double trigger = executor.now() + 100;
        add("a", trigger);
        executor.setWallTime(trigger + lateBy);  // asleep: monotonic time stood still
        events.wake();
        // runUntilIdle runs only what the wake posted, without moving time, so anything shown came
        // from the wake.
        executor.runUntilIdle();
        EXPECT_EQ(display.shown, shown ? Ids{"a"} : Ids{});
        EXPECT_TRUE(pending().empty());
    }
}

// The clock set forward by three hours while the application runs: monotonic time went on as usual.
TEST_F(CenterTest, AMovedClockShowsWhatBecameDueWithinTwoMinutesAndArmsTheRestAnew)
{
    struct Case {
        double dueFromNewTime;
        bool shownAtOnce;
        bool shownWithinAMinute;
    };
    // Due 100 seconds before the new time is shown at once, 330 seconds before is dropped, and 30
    // seconds ahead is armed and shown within the minute.
    for (auto [due, atOnce, withinAMinute] :
         {Case{-100, true, true}, Case{-330, false, false}, Case{30, false, true}}) {
        SCOPED_TRACE(due);
        display.shown.clear();
        const double moved = executor.now() + 3 * 3600;
        // The trigger is placed relative to the moved time, so the timer armed three hours away is
        // not what shows it.
        add("a", moved + due);
        executor.setWallTime(moved);
        // The display is checked without running the executor, so the move is handled inside this
        // call.
        events.clockMoved();
        EXPECT_EQ(display.shown, atOnce ? Ids{"a"} : Ids{});
        executor.advance(60);
        EXPECT_EQ(display.shown, withinAMinute ? Ids{"a"} : Ids{});
        EXPECT_TRUE(pending().empty());
    }
}

// After a wake or a move the notifications are planned again at once: what became due is shown
// before the new plan replaces the pending requests.
TEST_F(CenterTest, APlanRightAfterAWakeOrAMoveLosesNothingThatBecameDue)
{
    for (auto notice : {&SystemEvents::wake, &SystemEvents::clockMoved}) {
        display.shown.clear();
        const double trigger = executor.now() + 100;
        add("a", trigger);
        // Sixty seconds late, which the wake test showed is still shown.
        executor.setWallTime(trigger + 60);
        (events.*notice)();
        // Stands for the new plan: "a" must still appear, so what became due is taken when the
        // event arrives, before this removal.
        center.removePendingRequests({"a"});
        executor.runUntilIdle();
        EXPECT_EQ(display.shown, Ids{"a"});
    }
}

TEST_F(CenterTest, DelegateDecidesThePresentationAndHearsClicks)
{
    auto delegate = std::make_shared<ScriptedDelegate>();
    center.setDelegate(delegate);
    // With sound alone the request is due but not shown.
    delegate->options = NotificationPresentationOption::sound;
    add("quiet", start + 1);
    executor.advance(1);
    EXPECT_TRUE(display.shown.empty());

    delegate->options = NotificationPresentationOption::list;
    add("listed", start + 2);
    // The wall time is at start+1 after the previous advance, so one more second makes "listed"
    // due.
    executor.advance(1);
    EXPECT_EQ(display.shown, (Ids{"listed"}));

    // Goes through the center's handler to the delegate, which records the click.
    display.respond({"listed", "default"});
    EXPECT_EQ(delegate->clicked, (Ids{"listed"}));

    delegate.reset();  // held weakly: without a delegate everything due is shown
    add("alone", start + 3);
    executor.advance(1);
    EXPECT_EQ(display.shown, (Ids{"listed", "alone"}));
}

TEST_F(CenterTest, AFailedShowIsLoggedWithItsIdentifier)
{
    // Both the identifier and the display's error appear in the one log line.
    display.showError = "no server";
    add("com.zelmor.prayer.x", start + 1);
    executor.advance(1);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Failed to show notification com.zelmor.prayer.x: no server"}));
}

TEST_F(CenterTest, ConsentIsRecordedOnlyWhenAServerAnswers)
{
    auto status = [&] {
        // Starts as denied so a callback that never ran would not pass as notDetermined.
        auto result = NotificationAuthorizationStatus::denied;
        center.getAuthorizationStatus([&](auto s) { result = s; });
        return result;
    };
    EXPECT_EQ(status(), NotificationAuthorizationStatus::notDetermined);

    display.serverError = "no notification server";
    std::optional<bool> granted;
    std::optional<std::string> error;
    center.requestAuthorization(6, [&](bool g, auto e) { granted = g, error = e; });
    EXPECT_EQ(granted, false);
    EXPECT_EQ(error, "no notification server");
    // A failed check leaves the consent key unwritten, so the status stays undetermined.
    EXPECT_FALSE(defaults.hasValue(InProcessNotificationCenter::consentKey));
    EXPECT_EQ(status(), NotificationAuthorizationStatus::notDetermined);

    display.serverError.reset();
    center.requestAuthorization(6, [&](bool g, auto e) { granted = g, error = e; });
    EXPECT_EQ(granted, true);
    EXPECT_EQ(error, std::nullopt);
    // Only a server that answers makes the center store consent as true.
    EXPECT_EQ(defaults.boolValue(InProcessNotificationCenter::consentKey), true);
    EXPECT_EQ(status(), NotificationAuthorizationStatus::authorized);
}

TEST(SystemEvents, EveryListenerHearsUntilItsSubscriptionEnds)
{
    SystemEvents events;
    int wakes = 0, activations = 0;
    auto first = events.onWake([&] { ++wakes; });
    // Held in an optional so its subscription can be ended in the middle of the test; the other
    // two last until the end.
    std::optional<Subscription> second = events.onWake([&] { wakes += 10; });
    auto third = events.onActivation([&] { ++activations; });
    events.wake();
    second.reset();
    events.wake();
    events.activate();
    // The first wake adds 1 and 10; after second is reset the next wake adds only 1, giving 12.
    EXPECT_EQ(wakes, 12);
    EXPECT_EQ(activations, 1);
}
