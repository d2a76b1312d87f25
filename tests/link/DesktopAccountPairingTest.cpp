/*
 * Tests pairing in the account model through the `AccountModelTest` fixture. Each test starts
 * model tasks with `begin`, then answers or fails the scripted registration, pairing and status
 * calls in a chosen order. The manual executor's clock is moved forward to fire or skip session
 * expiry. Assertions cover `status`, `errorMessage`, `isBusy` and the `statusChanges` counter. The
 * last test replaces the scripted realtime with a real `DesktopRealtime` whose connector always
 * throws, then counts reconnect attempts and pending timers.
 */
#include "link/AccountTestSupport.h"

#include "link/DesktopRealtime.h"
#include "platform/realtime/RealtimeClient.h"
#include "support/ObservedFieldWriter.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using namespace test;

// The message every expiry is expected to leave in `errorMessage`.
const std::string expired = "This QR code expired. Generate a new one.";

// A connection to a realtime address that refuses it at once.
Task<void> refusedConnection(int* attempts)
{
    ++*attempts;
    // The unreachable `co_return` makes this a coroutine. The throw therefore lands in the
    // returned task's promise rather than escaping the connector call.
    throw RealtimeError("connection refused");
    co_return;
}

TEST_F(AccountModelTest, PairingRegistersAsksWithTheAnonymousIdAndShowsTheSession)
{
    // Registration must wait here, so the test can see `isBusy` while the device id is still being
    // fetched.
    client->registrations.autoAnswer.reset();
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "old");
    auto pairing = begin(model->startPairing());
    EXPECT_TRUE(model->isBusy.get());
    client->registrations.answerLast("device-1");
    executor.runUntilIdle();
    // The pairing request carries the anonymous analytics id, which the fixture's analytics
    // reports as "anonymous-0".
    EXPECT_EQ(client->pairingIds, (std::vector<std::optional<std::string>>{"anonymous-0"}));
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::starting());  // kept while the request runs

    client->pairings.answerLast(session());
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session()));
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(model->isBusy.get());
    // Moving from starting to pairing is not expected to fire `onStatusChanged`.
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(realtime->started, 1);
    EXPECT_TRUE(pairing.isDone());
}

TEST_F(AccountModelTest, AnIdentifiedInstallationAsksWithoutAnId)
{
    // Once the analytics client has a distinct id, the pairing request is expected to send no id
    // at all.
    analyticsClient.distinct = "someone";
    openPairing(session());
    EXPECT_EQ(client->pairingIds, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(AccountModelTest, ASessionExpiresAtItsTimeWithItsMessage)
{
    openPairing(session("pairing-1", 300));
    executor.advance(299.5);
    // `session()` computes expiry from `executor.now()`. So after 299.5 s, a lifetime of 0.5 gives
    // the same instant as the original now+300.
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("pairing-1", 300 - 299.5)));

    // The last half second reaches the expiry. The session signs out with the expired message and
    // fires exactly one status change.
    executor.advance(0.5);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), expired);
    EXPECT_EQ(statusChanges, 1);
}

TEST_F(AccountModelTest, ASessionAlreadyPastExpiresAsSoonAsItsExpiryRuns)
{
    begin(model->startPairing());
    // A lifetime of -60 puts the expiry already in the past when the answer arrives.
    client->pairings.answerLast(session("pairing-1", -60));
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), expired);
}

// The expiry sleeps on the monotonic clock for the wall-clock time left when it was scheduled.
TEST_F(AccountModelTest, AWallClockJumpAfterSchedulingDoesNotMoveTheExpiry)
{
    openPairing(session("pairing-1", 300));
    // The wall clock jumps an hour ahead, yet the session still expires after exactly 300
    // monotonic seconds: it is still pairing at 299.
    executor.setWallTime(executor.now() + 3600);
    executor.advance(299);
    EXPECT_TRUE(model->status->isPairing());
    executor.advance(1);
    EXPECT_FALSE(model->status->isPairing());
}

TEST_F(AccountModelTest, OfTwoQuickStartsOnlyTheSecondSessionIsShownInEitherAnswerOrder)
{
    for (const bool secondAnswersFirst : {false, true}) {
        SCOPED_TRACE(secondAnswersFirst);
        begin(model->startPairing());
        begin(model->startPairing());
        // Both iterations share one model, so the indexes are taken from the end of the call list
        // instead of 0 and 1.
        const std::size_t first = client->pairings.size() - 2;
        if (secondAnswersFirst) {
            client->pairings.answer(first + 1, session("second"));
            executor.runUntilIdle();
            client->pairings.answer(first, session("first"));
        } else {
            client->pairings.answer(first, session("first"));
            executor.runUntilIdle();
            client->pairings.answer(first + 1, session("second"));
        }
        executor.runUntilIdle();
        EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("second")));
    }
}

// A late failure of the first start must not turn the second's QR code into "offline".
TEST_F(AccountModelTest, ALateFailureOfAnOverriddenStartLeavesTheNewerSession)
{
    begin(model->startPairing());
    begin(model->startPairing());
    // A fresh fixture has made no pairing calls before this test, so the two starts are indexes 0
    // and 1.
    client->pairings.answer(1, session("second"));
    executor.runUntilIdle();
    client->pairings.fail(0, transportFailure());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("second")));
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(statusChanges, 0);
}

TEST_F(AccountModelTest, ASessionArrivingAfterCancelIsDroppedAndAFailureTooIsQuiet)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        link(amina);
        begin(model->startPairing());
        // `link` resets `statusChanges` on each iteration. The answer or failure arrives only
        // after `cancelPairing`, and the linked status must survive it.
        model->cancelPairing();
        if (fails)
            client->pairings.failLast(transportFailure());
        else
            client->pairings.answerLast(session());
        executor.runUntilIdle();

        EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
        EXPECT_EQ(model->errorMessage.get(), std::nullopt);
        EXPECT_FALSE(model->isBusy.get());
    }
}

// The pairing window cancels its start task when it closes.
TEST_F(AccountModelTest, AStartCancelledByItsWindowSetsNoOfflineStatus)
{
    auto pairing = begin(model->startPairing());
    // The status is expected to stay at starting, with no message and no busy flag.
    pairing.cancel();
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::starting());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(model->isBusy.get());
}

TEST_F(AccountModelTest, CancellingKeepsTheMessageAndStopsTheExpiry)
{
    openPairing(session());
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "shown");
    model->cancelPairing();
    // 600 s is well past the 300 s lifetime. The only status change counted is the one from
    // `cancelPairing`.
    executor.advance(600);

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), "shown");
    EXPECT_EQ(statusChanges, 1);
}

TEST_F(AccountModelTest, ANewSessionIsNotExpiredByTheOldOnesExpiry)
{
    openPairing(session("old", 100));
    openPairing(session("new", 200));
    // At 100 s the old session's expiry time passes but must leave "new" alone, which still has
    // 100 s left.
    executor.advance(100);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("new", 100)));
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);

    // Same expiry, another token: it expires once, by its own expiry.
    openPairing(session("same", 100));
    // "same" and "again" share one expiry instant. Only the shown session's expiry acts, and the
    // whole test counts one status change.
    openPairing(session("again", 100));
    executor.advance(100);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(statusChanges, 1);
}

TEST_F(AccountModelTest, ALinkedAnswerEndsTheSessionAndItsExpiry)
{
    openPairing(session());
    begin(model->requestRealtimeRefresh());
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();
    // Advancing past the old expiry must not sign out the linked account or set the expired
    // message.
    executor.advance(600);

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
}

TEST_F(AccountModelTest, AnUnlinkedAnswerEndsTheSessionAndItsExpiryLaterFindsNothingToDo)
{
    openPairing(session());
    begin(model->refreshStatus({.applyPreferences = true}));
    client->statuses.answerLast(unlinkedAnswer());
    executor.runUntilIdle();
    executor.advance(600);

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    // The unlinked answer alone accounts for the one status change, so the later expiry changes
    // nothing.
    EXPECT_EQ(statusChanges, 1);
}

}  // namespace
}  // namespace zelmor

namespace zelmor {
namespace {

using namespace test;

// With the realtime address unreachable, a pairing session (opened, then called off) leaves the
// one realtime loop as it was: it retries as its back-off says, registered once, and nothing else
// wakes for it.
TEST_F(AccountModelTest, AfterAPairingAnUnreachableRealtimeRetriesOnlyAsItsBackOffSays)
{
    int attempts = 0;
    auto loop = std::make_shared<DesktopRealtime>(
        client, [&attempts](std::string, RealtimeEventHandler) { return refusedConnection(&attempts); },
        DesktopRealtime::defaultSleep(), [this] { return executor.now(); });
    // The fixture's model is replaced by one that runs the real realtime loop.
    model = makeModel(loop);
    begin(model->start());
    client->statuses.answerLast(unlinkedAnswer());
    executor.runUntilIdle();
    openPairing(session("pairing-1", 3600));
    model->cancelPairing();
    executor.runUntilIdle();

    // Counts are taken after the pairing has been opened and called off, so only the loop's
    // retries during the next ten minutes are measured.
    const int before = attempts;
    const int registrations = client->registrations.made;
    executor.advance(600);
    // Waits of 1, 2, 4, 8, 16 and then 30 seconds, each plus up to one: 21 to 24 attempts in ten minutes.
    EXPECT_GE(attempts - before, 21);
    EXPECT_LE(attempts - before, 24);
    EXPECT_EQ(client->registrations.made, registrations) << "the device identifier is kept";
    // Only the loop's back-off sleep remains pending; the cancelled session has left no expiry
    // timer.
    EXPECT_EQ(executor.pendingTimerCount(), 1u) << "the loop's one sleep, nothing else";
    // Destroying the model must stop the loop: once drained, no timer remains.
    model.reset();
    executor.runUntilIdle();
    EXPECT_EQ(executor.pendingTimerCount(), 0u);
}

}  // namespace
}  // namespace zelmor
