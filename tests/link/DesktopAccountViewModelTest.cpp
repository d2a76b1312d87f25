/*
 * Tests the desktop account model's state machine: its first state, status equality, the start
 * sequence, and how the busy wrapper turns errors into messages. They also cover status
 * transitions and their callback counts, overlapping and overtaken refreshes, and the realtime
 * refresh loop with its growing retry pause. The rest covers the realtime task's lifecycle,
 * stop(), and destruction while tasks are suspended. Each test drives the model through the
 * AccountModelTest fixture by answering or failing the fake client's recorded requests, then
 * running or advancing the fake executor. Several suites take parameters as rows named by a
 * PrintTo or a name function.
 */
#include "link/DesktopAccountMessages.h"
#include "link/DesktopCredentialError.h"
#include "link/AccountTestSupport.h"
#include "support/ObservedFieldWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelmor {
namespace {

using namespace test;
using Op = RecordingAnalyticsClient::Operation;

// The message carried by DesktopAccountStatus::offline().
const std::string offlineMessage = "Zelmor is offline.";
const std::string unreachable = "Could not reach Zelmor. Try again in a moment.";
// Shown while the realtime refresh loop is retrying after a failed pass.
const std::string waiting = "Waiting for Zelmor to reconnect...";

TEST_F(AccountModelTest, StartsAsStartingWithNothingShown)
{
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::starting());
    EXPECT_FALSE(model->isBusy.get());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(model->lastSyncedAt.get(), std::nullopt);
    EXPECT_FALSE(model->isLinked());
}

TEST_F(AccountModelTest, StatusesAreEqualByCaseAndPayload)
{
    EXPECT_EQ(DesktopAccountStatus::linked(amina), DesktopAccountStatus::linked(amina));
    EXPECT_NE(DesktopAccountStatus::linked(amina), DesktopAccountStatus::linked(bilal));
    EXPECT_NE(DesktopAccountStatus::pairing(session("a")), DesktopAccountStatus::pairing(session("b")));
    EXPECT_NE(DesktopAccountStatus::starting(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(DesktopAccountStatus::offline(), (DesktopAccountStatus{DesktopAccountStatus::Offline{offlineMessage}}));
}

// ---- start()

TEST_F(AccountModelTest, StartRegistersSendsThePendingAddressRefreshesThenFollowsTheRealtimeChannel)
{
    // With the automatic answer turned off, registration waits for the test, so the busy flag can
    // be seen while it is pending.
    client->registrations.autoAnswer.reset();
    defaults.setString(pendingDownloadEmailKey, "a@example.com");
    auto started = begin(model->start());
    EXPECT_TRUE(model->isBusy.get());
    client->registrations.answerLast("device-1");
    executor.runUntilIdle();
    EXPECT_EQ(client->emails, std::vector<std::string>{"a@example.com"});
    // The pending address is sent and answered before the first status request is made.
    EXPECT_EQ(client->statuses.made, 0);  // the address goes first

    client->downloadLinks.answerLast({});
    executor.runUntilIdle();
    // The realtime channel starts only after the status refresh ends.
    EXPECT_EQ(realtime->started, 0);
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();

    EXPECT_TRUE(started.isDone());
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_FALSE(model->isBusy.get());
    EXPECT_FALSE(defaults.hasValue(pendingDownloadEmailKey));
    EXPECT_EQ(realtime->started, 1);
    // The linked answer carries server preferences, which are applied once and set the method to
    // karachi.
    EXPECT_EQ(settings.calculationMethod(), PrayerAstronomy::CalculationMethod::karachi);
    EXPECT_EQ(preferencesApplied, 1);
}

TEST_F(AccountModelTest, AFailedStartLeavesTheModelOfflineAndStillFollowsTheChannel)
{
    begin(model->start());
    // Even when the status request fails, the realtime channel is still started.
    client->statuses.failLast(transportFailure());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::offline());
    EXPECT_EQ(model->errorMessage.get(), unreachable);
    EXPECT_FALSE(model->isBusy.get());
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(realtime->started, 1);
}

// ---- The busy wrapper's errors

struct BusyErrorRow {
    std::string name;
    std::function<std::exception_ptr()> error;
    // Stays unset for cancellations; for the other rows it is the text both the wrapper and
    // busyErrorMessage produce.
    std::optional<std::string> message;  // none: a cancellation, which changes nothing
};

void PrintTo(const BusyErrorRow& row, std::ostream* out)
{
    *out << row.name;
}

class BusyErrorTest : public AccountModelTest, public ::testing::WithParamInterface<BusyErrorRow> {};

TEST_P(BusyErrorTest, AFailedRegistrationGivesItsMessage)
{
    const auto& row = GetParam();
    client->registrations.autoAnswer.reset();
    begin(model->start());
    // The registration inside start() fails with the row's error; a cancellation leaves the status
    // at starting with no callback.
    client->registrations.failLast(row.error());
    executor.runUntilIdle();

    EXPECT_EQ(model->errorMessage.get(), row.message);
    EXPECT_EQ(model->status.get(), row.message ? DesktopAccountStatus::offline() : DesktopAccountStatus::starting());
    EXPECT_EQ(statusChanges, row.message ? 1 : 0);
    EXPECT_FALSE(model->isBusy.get());
    // Called directly, busyErrorMessage gives the unreachable text for a cancellation too; only
    // the wrapper skips cancellations.
    EXPECT_EQ(busyErrorMessage(row.error()), row.message.value_or(unreachable));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BusyErrorTest,
    ::testing::Values(
        BusyErrorRow{"InvalidDateInAClientError",
                     [] { return inClientError(std::make_exception_ptr(DesktopLinkAPIError::invalidDate("soon"))); },
                     "Zelmor returned an unreadable date."},
        BusyErrorRow{"InvalidDate", [] { return std::make_exception_ptr(DesktopLinkAPIError::invalidDate("x")); },
                     "Zelmor returned an unreadable date."},
        BusyErrorRow{"MissingResult", [] { return std::make_exception_ptr(DesktopLinkAPIError::missingResult()); },
                     "Zelmor returned an empty response."},
        BusyErrorRow{"HttpStatus500", [] { return httpStatus(500); }, unreachable},
        BusyErrorRow{"Transport", [] { return transportFailure(); }, unreachable},
        BusyErrorRow{"Credential",
                     [] { return inClientError(std::make_exception_ptr(DesktopCredentialError::randomBytesFailed())); },
                     unreachable},
        BusyErrorRow{"Cancellation", [] { return std::make_exception_ptr(CancellationError()); }, std::nullopt},
        BusyErrorRow{"CancellationInAClientError",
                     [] { return inClientError(std::make_exception_ptr(CancellationError())); }, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountModelTest, AFailureAfterTheBusyTaskWasCancelledChangesNothing)
{
    client->registrations.autoAnswer.reset();
    // The request stays open after the cancel, so its failure can arrive late. That failure must
    // not change status or message.
    client->registrations.abortOnCancel = false;
    auto started = begin(model->startPairing());
    started.cancel();
    client->registrations.failLast(transportFailure());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::starting());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(model->isBusy.get());
    EXPECT_EQ(statusChanges, 0);
}

// ---- Status transitions and their callback

struct TransitionRow {
    std::string name;
    // Builds the starting state before the callback counter is reset.
    std::function<void(AccountModelTest&)> arrange;
    std::function<void(AccountModelTest&)> act;
    // Worked out from the fixture, because a pairing status depends on the session it builds.
    std::function<DesktopAccountStatus(AccountModelTest&)> expected;
    // The number of status callbacks the act alone should cause.
    int callbacks;
};

void PrintTo(const TransitionRow& row, std::ostream* out)
{
    *out << row.name;
}

class TransitionTest : public AccountModelTest, public ::testing::WithParamInterface<TransitionRow> {};

TEST_P(TransitionTest, MovesTheStatusAndCallsBackWhereMarked)
{
    const auto& row = GetParam();
    row.arrange(*this);
    // Reset here so that callbacks from arrange are not counted.
    statusChanges = 0;
    row.act(*this);
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), row.expected(*this));
    EXPECT_EQ(statusChanges, row.callbacks);
}

const auto linkAmina = [](AccountModelTest& t) { t.link(amina); };
const auto openFirst = [](AccountModelTest& t) { t.openPairing(t.session("pairing-1")); };
const auto firstSession = [](AccountModelTest& t) { return DesktopAccountStatus::pairing(t.session("pairing-1")); };
const auto isSignedOut = [](AccountModelTest&) { return DesktopAccountStatus::signedOut(); };
const auto isLinked = [](AccountModelTest&) { return DesktopAccountStatus::linked(amina); };
// Starts a refresh that applies preferences, then answers it at once; keepPairing only decides
// whether an unlinked answer leaves a shown pairing in place.
const auto refreshAnswering = [](bool keepPairing, DesktopStatusSnapshot answer) {
    return [=](AccountModelTest& t) {
        t.begin(t.model->refreshStatus({.applyPreferences = true, .keepPairingIfUnlinked = keepPairing}));
        t.client->statuses.answerLast(answer);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Rows, TransitionTest,
    ::testing::Values(
        TransitionRow{"BusyFailureMakesOffline", linkAmina,
                      [](AccountModelTest& t) {
                          t.begin(t.model->startPairing());
                          t.client->pairings.failLast(transportFailure());
                      },
                      [](AccountModelTest&) { return DesktopAccountStatus::offline(); }, 1},
        TransitionRow{"UnlinkedAnswerSignsOut", linkAmina, refreshAnswering(false, unlinkedAnswer()), isSignedOut, 1},
        TransitionRow{"UnlinkedAnswerEndsPairing", openFirst, refreshAnswering(false, unlinkedAnswer()), isSignedOut,
                      1},
        TransitionRow{"UnlinkedRealtimeAnswerKeepsPairing", openFirst, refreshAnswering(true, unlinkedAnswer()),
                      firstSession, 0},
        TransitionRow{"UnlinkedRealtimeAnswerSignsOutWithoutPairing", linkAmina,
                      refreshAnswering(true, unlinkedAnswer()), isSignedOut, 1},
        TransitionRow{"LinkedAnswerLinks", [](AccountModelTest&) {}, refreshAnswering(false, linkedAnswer()), isLinked,
                      1},
        TransitionRow{"LinkedAnswerEndsPairing", openFirst, refreshAnswering(true, linkedAnswer()), isLinked, 1},
        TransitionRow{"PairingReplacesLinked", linkAmina, [](AccountModelTest& t) { t.openPairing(t.session()); },
                      firstSession, 0},
        TransitionRow{"PairingRecreatedAfterAnEmailChange",
                      [](AccountModelTest& t) {
                          t.defaults.setString(AnalyticsKey::capturedEmail, "old@example.com");
                          t.openPairing(t.session("pairing-1"));
                      },
                      [](AccountModelTest& t) {
                          t.model->submitDownloadEmail("new@example.com");
                          t.executor.runUntilIdle();
                          t.client->pairings.answerLast(t.session("pairing-2"));
                      },
                      [](AccountModelTest& t) { return DesktopAccountStatus::pairing(t.session("pairing-2")); }, 0},
        TransitionRow{"CancelPairingSignsOut", openFirst, [](AccountModelTest& t) { t.model->cancelPairing(); },
                      isSignedOut, 1},
        TransitionRow{"CancelPairingWhileLinkedChangesNothing", linkAmina,
                      [](AccountModelTest& t) { t.model->cancelPairing(); }, isLinked, 0},
        TransitionRow{"SignOutFromLinked", linkAmina,
                      [](AccountModelTest& t) {
                          t.begin(t.model->signOut());
                          t.client->signOuts.answerLast({});
                      },
                      isSignedOut, 1},
        TransitionRow{"SignOutFromPairing", openFirst,
                      [](AccountModelTest& t) {
                          t.begin(t.model->signOut());
                          t.client->signOuts.answerLast({});
                      },
                      isSignedOut, 1}),
    [](const auto& info) { return info.param.name; });

// ---- The status refresh

TEST_F(AccountModelTest, OnlyTheLaterOfTwoOverlappingRefreshesApplies)
{
    // Both answer orders are tried; each time the later refresh's answer wins, and neither caller
    // gets an error.
    for (const bool laterAnswersFirst : {false, true}) {
        SCOPED_TRACE(laterAnswersFirst);
        link(amina);
        auto earlier = begin(model->refreshStatus({.applyPreferences = false}));
        auto later = begin(model->refreshStatus({.applyPreferences = false}));
        // Index of the earlier of the two requests just recorded.
        const std::size_t first = client->statuses.size() - 2;
        if (laterAnswersFirst) {
            client->statuses.answer(first + 1, linkedAnswer(bilal));
            executor.runUntilIdle();
            client->statuses.answer(first, unlinkedAnswer());
        } else {
            client->statuses.answer(first, unlinkedAnswer());
            executor.runUntilIdle();
            client->statuses.answer(first + 1, linkedAnswer(bilal));
        }
        executor.runUntilIdle();

        EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(bilal));
        EXPECT_EQ(statusChanges, 1);
        EXPECT_NO_THROW(earlier.result());
        EXPECT_NO_THROW(later.result());
    }
}

TEST_F(AccountModelTest, AFailedRefreshReachesItsCallerAndChangesNothing)
{
    link(amina);
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "shown");
    // A plain failed refresh throws ClientError to its caller. Status and message keep what they
    // were.
    auto refresh = begin(model->refreshStatus({.applyPreferences = true}));
    client->statuses.failLast(transportFailure());
    executor.runUntilIdle();

    EXPECT_THROW(refresh.result(), ClientError);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(model->errorMessage.get(), "shown");
    EXPECT_EQ(statusChanges, 0);
}

// A late failure of a superseded refresh must not undo the newer state (nor reach the caller).
TEST_F(AccountModelTest, AFailureOfAnOvertakenRefreshEndsItQuietly)
{
    // A newer refresh, stop() and a raised generation each overtake the pending refresh.
    const std::function<void(AccountModelTest&)> overtakers[] = {
        [](AccountModelTest& t) { t.begin(t.model->refreshStatus({.applyPreferences = false})); },
        [](AccountModelTest& t) { t.model->stop(); },
        [](AccountModelTest& t) { t.model->raiseGeneration(); },
    };
    for (const auto& overtake : overtakers) {
        link(amina);
        auto refresh = begin(model->refreshStatus({.applyPreferences = true}));
        const std::size_t call = client->statuses.size() - 1;
        overtake(*this);
        client->statuses.fail(call, transportFailure());
        executor.runUntilIdle();

        EXPECT_NO_THROW(refresh.result());
        EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
        EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    }
}

TEST_F(AccountModelTest, AnAppliedAnswerClearsTheMessageAndTellsAnalytics)
{
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "old");
    begin(model->refreshStatus({.applyPreferences = false}));
    // The third argument marks an answer that asks for a fresh analytics identity. This gives one
    // reset, and the distinct id becomes the account's.
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences(), true));
    executor.runUntilIdle();
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(analyticsClient.count(Op::reset), 1);  // the server asked for a fresh identity
    EXPECT_EQ(analyticsClient.distinct, amina.id);

    begin(model->refreshStatus({.applyPreferences = false}));
    // An unlinked answer resets analytics again and removes the stored linked account id.
    client->statuses.answerLast(unlinkedAnswer());
    executor.runUntilIdle();
    EXPECT_EQ(analyticsClient.count(Op::reset), 2);
    EXPECT_FALSE(defaults.hasValue(AnalyticsKey::linkedAccountId));
}

// ---- Staleness: stop() and a sign-out overtake requests on their way

enum class Request { refresh, pairing, upload };
enum class Overtaker { stop, signOut };

struct StaleRow {
    Request request;
    Overtaker overtaker;
    bool endsInFailure;
};

std::string staleRowName(const ::testing::TestParamInfo<StaleRow>& info)
{
    // Indexed by the Request value, so it must follow the enum's order. One example name is
    // "RefreshStopFailure".
    static const char* const requests[] = {"Refresh", "Pairing", "Upload"};
    return std::string(requests[static_cast<int>(info.param.request)]) +
           (info.param.overtaker == Overtaker::stop ? "Stop" : "SignOut") +
           (info.param.endsInFailure ? "Failure" : "Answer");
}

void PrintTo(const StaleRow& row, std::ostream* out)
{
    *out << staleRowName({row, 0});
}

class StalenessTest : public AccountModelTest, public ::testing::WithParamInterface<StaleRow> {};

TEST_P(StalenessTest, TheOvertakenAnswerOrFailureChangesNothing)
{
    const auto& row = GetParam();
    link(amina);
    switch (row.request) {
    case Request::refresh: begin(model->refreshStatus({.applyPreferences = true})); break;
    case Request::pairing: begin(model->startPairing()); break;
    case Request::upload: model->queuePreferenceSync(); break;
    }
    executor.runUntilIdle();
    // A snapshot taken once the request is queued, so any later write from a stale answer shows
    // up.
    const auto settingsQueued = defaults.values();

    if (row.overtaker == Overtaker::stop)
        model->stop();
    else
        begin(model->signOut());
    executor.runUntilIdle();

    // Settles the request only if it is still open, with a failure or an answer as the row says.
    const auto finish = [&](auto& calls, auto answer) {
        if (!calls.isLastOpen())
            return;  // stop() cancelled the upload task, which aborted its request
        if (row.endsInFailure)
            calls.failLast(transportFailure());
        else
            calls.answerLast(answer);
    };
    switch (row.request) {
    case Request::refresh: finish(client->statuses, unlinkedAnswer()); break;
    case Request::pairing: finish(client->pairings, session()); break;
    case Request::upload: finish(client->updates, serverPreferences("Egyptian")); break;
    }
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(defaults.values(), settingsQueued);
    EXPECT_EQ(model->lastSyncedAt.get(), std::nullopt);
    EXPECT_EQ(preferencesApplied, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, StalenessTest,
                         ::testing::Values(StaleRow{Request::refresh, Overtaker::stop, false},
                                           StaleRow{Request::refresh, Overtaker::stop, true},
                                           StaleRow{Request::refresh, Overtaker::signOut, false},
                                           StaleRow{Request::refresh, Overtaker::signOut, true},
                                           StaleRow{Request::pairing, Overtaker::stop, false},
                                           StaleRow{Request::pairing, Overtaker::stop, true},
                                           StaleRow{Request::pairing, Overtaker::signOut, false},
                                           StaleRow{Request::pairing, Overtaker::signOut, true},
                                           StaleRow{Request::upload, Overtaker::stop, false},
                                           StaleRow{Request::upload, Overtaker::signOut, false},
                                           StaleRow{Request::upload, Overtaker::signOut, true}),
                         staleRowName);

// ---- The coalesced refresh

TEST_F(AccountModelTest, FiveRequestsDuringAPassCauseExactlyOneMorePass)
{
    link(amina);
    const int before = client->statuses.made;
    // The first request starts a loop pass; the five made during that pass finish at once and make
    // no status call of their own.
    auto loop = begin(model->requestRealtimeRefresh());
    std::vector<TaskHandle<void>> more;
    for (int i = 0; i < 5; ++i)
        more.push_back(begin(model->requestRealtimeRefresh()));
    for (const auto& request : more)
        EXPECT_TRUE(request.isDone());
    EXPECT_EQ(client->statuses.made, before + 1);

    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();
    // After one second the queued requests cause exactly one more pass. After that, a minute
    // brings no further call and the loop ends.
    executor.advance(1.0);  // the loop's pause before another pass
    EXPECT_EQ(client->statuses.made, before + 2);
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();
    executor.advance(60);

    EXPECT_TRUE(loop.isDone());
    EXPECT_EQ(client->statuses.made, before + 2);
}

TEST_F(AccountModelTest, FailedPassesRepeatAfterAGrowingPauseAndANewLoopStartsAtOneSecond)
{
    link(amina);
    auto loop = begin(model->requestRealtimeRefresh());
    // After each failure the pause doubles from one second and is capped at 30. The message reads
    // waiting and the status stays linked. No call is made a millisecond before the pause ends,
    // and one is made when it ends.
    for (const double pause : {1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
        SCOPED_TRACE(pause);
        const int made = client->statuses.made;
        client->statuses.failLast(transportFailure());
        executor.runUntilIdle();
        EXPECT_EQ(model->errorMessage.get(), waiting);
        EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
        executor.advance(pause - 0.001);
        EXPECT_EQ(client->statuses.made, made);
        executor.advance(0.001);
        EXPECT_EQ(client->statuses.made, made + 1);
    }
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();
    EXPECT_TRUE(loop.isDone());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);

    // After a success a new loop begins again at the one-second pause.
    begin(model->requestRealtimeRefresh());
    const int made = client->statuses.made;
    client->statuses.failLast(transportFailure());
    executor.runUntilIdle();
    executor.advance(1.0);
    EXPECT_EQ(client->statuses.made, made + 1);
}

TEST_F(AccountModelTest, ACancelledLoopSetsNoMessageAndEnds)
{
    for (const bool aborts : {true, false}) {
        SCOPED_TRACE(aborts);
        link(amina);
        // The test is run with the cancelled request aborted and with it left open; when it is
        // left open, it is failed by hand.
        client->statuses.abortOnCancel = aborts;
        auto loop = begin(model->requestRealtimeRefresh());
        loop.cancel();
        if (client->statuses.isLastOpen())
            client->statuses.failLast(transportFailure());
        executor.runUntilIdle();
        const int made = client->statuses.made;
        // After cancellation there are no more passes in two minutes, and no message is set.
        executor.advance(120);

        EXPECT_TRUE(loop.isDone());
        EXPECT_EQ(model->errorMessage.get(), std::nullopt);
        EXPECT_EQ(client->statuses.made, made);
    }
}

TEST_F(AccountModelTest, EveryJoinOrBroadcastRefreshesTheStatus)
{
    model->ensureRealtimeTask();
    executor.runUntilIdle();
    // One broadcast on the realtime channel makes one status request.
    realtime->emit();
    executor.runUntilIdle();
    ASSERT_EQ(client->statuses.made, 1);
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    // After the refresh, the realtime fake waits for the next broadcast again.
    EXPECT_TRUE(realtime->isWaiting());  // ready for the next broadcast
}

// ---- Lifecycle

TEST_F(AccountModelTest, TheRealtimeTaskIsStartedOnceEvenAfterItsRunEnded)
{
    model->ensureRealtimeTask();
    // Calling ensureRealtimeTask again, even after the run has ended, never starts a second run.
    model->ensureRealtimeTask();
    executor.runUntilIdle();
    realtime->end();
    executor.runUntilIdle();
    model->ensureRealtimeTask();
    executor.runUntilIdle();

    EXPECT_EQ(realtime->started, 1);
    EXPECT_EQ(realtime->ended, 1);
}

TEST_F(AccountModelTest, RestartRunsTheSessionAnewOnlyAfterTheOldRunEnded)
{
    // The old run keeps going after it is cancelled, so the test can show that a restart waits for
    // it.
    realtime->endsWhenCancelled = false;
    model->ensureRealtimeTask();
    executor.runUntilIdle();
    model->restartRealtime();
    executor.runUntilIdle();
    EXPECT_EQ(realtime->started, 1);

    realtime->end();
    executor.runUntilIdle();
    EXPECT_EQ(realtime->started, 2);
    // maxRunning of one means the old and new runs never overlapped.
    EXPECT_EQ(realtime->maxRunning, 1);

    // A restart cancelled before the old run ends never runs.
    model->restartRealtime();
    // A stop() before the old run ends cancels the waiting restart, so no third run starts.
    model->stop();
    realtime->end();
    executor.runUntilIdle();
    EXPECT_EQ(realtime->started, 2);
}

TEST_F(AccountModelTest, StopCancelsTheRealtimeExpiryAndUploadTasksAndKeepsTheRest)
{
    link(amina);
    model->ensureRealtimeTask();
    model->queuePreferenceSync();
    executor.runUntilIdle();
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "kept");
    const auto generation = model->generation.get();

    model->stop();
    executor.runUntilIdle();

    // stop() raises the generation once and ends the realtime run and the upload request. Status
    // and message stay as they were.
    EXPECT_EQ(model->generation.get(), generation + 1);
    EXPECT_EQ(realtime->running, 0);
    EXPECT_FALSE(client->updates.isLastOpen());
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(model->errorMessage.get(), "kept");
}

TEST_F(AccountModelTest, WithoutARealtimeSessionTheModelWorksByRefreshesAlone)
{
    // Without a realtime session, ensureRealtimeTask and restartRealtime start nothing, and
    // start() still links through its status refresh.
    model = makeModel(nullptr);
    model->ensureRealtimeTask();
    model->restartRealtime();
    begin(model->start());
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(realtime->started, 0);
}

TEST_F(AccountModelTest, AModelDestroyedWithTasksSuspendedRunsNothingAfter)
{
    link(amina);
    model->ensureRealtimeTask();
    auto refresh = begin(model->refreshStatus({.applyPreferences = true}));
    model->queuePreferenceSync();
    auto pairing = begin(model->startPairing());
    auto signOut = begin(model->signOut());
    executor.runUntilIdle();
    const int changes = statusChanges;
    const auto values = defaults.values();

    std::weak_ptr<DesktopAccountViewModel> gone = model;
    model.reset();
    // Unlike the pairing recreation, none of these suspended tasks holds the model, so it is
    // destroyed at once.
    EXPECT_TRUE(gone.expired());
    // The open requests are answered after destruction, and 600 seconds pass. Callbacks and
    // defaults do not change, and every begun task still reaches done.
    if (client->statuses.isLastOpen())
        client->statuses.answerLast(unlinkedAnswer());
    if (client->updates.isLastOpen())
        client->updates.answerLast(serverPreferences("Egyptian"));
    client->pairings.answerLast(session());
    client->signOuts.answerLast({});
    executor.runUntilIdle();
    executor.advance(600);

    EXPECT_EQ(statusChanges, changes);
    EXPECT_EQ(defaults.values(), values);
    EXPECT_EQ(realtime->running, 0);
    EXPECT_TRUE(refresh.isDone());
    EXPECT_TRUE(pairing.isDone());
    EXPECT_TRUE(signOut.isDone());
}

}  // namespace
}  // namespace zelmor
