/*
 * Tests for how the desktop account model signs out and handles the pending download-link e-mail
 * address. They run on the AccountModelTest fixture, whose fake client records each request and
 * leaves it open until the test answers or fails it. The fixture's executor then runs until idle
 * or advances fake time. Each test sets up a state by linking or opening a pairing, begins a task,
 * settles the recorded request by hand, and then checks the status, error message, status callback
 * count, stored defaults and analytics calls.
 */
#include "link/AccountTestSupport.h"
#include "support/ObservedFieldWriter.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using namespace test;
using Op = RecordingAnalyticsClient::Operation;
using PrayerAstronomy::CalculationMethod;

// The text the model shows when a sign-out fails, here with a server status of 500.
const std::string unreachable = "Could not reach Zelmor. Try again in a moment.";

// ---- Sign-out

TEST_F(AccountModelTest, ASignOutDropsTheLinksLocalStateAndForgetsTheAnalyticsAccount)
{
    // Linking, changing a preference and queuing a sync leaves an upload request open, so the
    // sign-out has local state to drop.
    link(amina);
    settings.setCalculationMethod(CalculationMethod::egyptian);
    model->queuePreferenceSync();
    executor.runUntilIdle();
    // A stale message is planted so that the test can show a sign-out clears it.
    ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "old");
    const auto generation = model->generation.get();
    // Clearing the recorded calls means only the sign-out's analytics reset is counted.
    analyticsClient.calls.clear();

    auto signOut = begin(model->signOut());
    // The generation rises as soon as the sign-out begins, before the server answers, so answers
    // already on their way are ignored; it rises once more when the sign-out ends.
    EXPECT_EQ(model->generation.get(), generation + 1);
    EXPECT_TRUE(model->isBusy.get());
    client->signOuts.answerLast({});
    executor.runUntilIdle();

    EXPECT_TRUE(signOut.isDone());
    EXPECT_EQ(model->generation.get(), generation + 2);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(model->isBusy.get());
    // Linked to signed out is a single status change, so exactly one callback.
    EXPECT_EQ(statusChanges, 1);
    EXPECT_FALSE(client->updates.isLastOpen());  // the upload task was cancelled
    EXPECT_EQ(analyticsClient.count(Op::reset), 1);

    // The dropped change is not uploaded after linking again.
    link(amina);
    // A full minute passes after relinking, and the upload count stays at the one made before the
    // sign-out.
    executor.advance(60);
    EXPECT_EQ(client->uploads.size(), 1u);
}

TEST_F(AccountModelTest, SigningOutWhilePairingEndsTheSessionAndItsExpiry)
{
    openPairing(session());
    begin(model->signOut());
    client->signOuts.answerLast({});
    executor.runUntilIdle();
    // Advancing 600 seconds goes past the pairing's expiry; the status stays signed out with no
    // message, which shows the expiry was cancelled along with the session.
    executor.advance(600);

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::signedOut());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(statusChanges, 1);
}

TEST_F(AccountModelTest, AFailedSignOutLeavesTheModelOfflineAndTheUploadPending)
{
    link(amina);
    settings.setCalculationMethod(CalculationMethod::egyptian);
    model->queuePreferenceSync();
    executor.runUntilIdle();
    // A failed upload sends the upload task into its status refresh loop, so a status request is
    // open when the sign-out begins.
    client->updates.failLast(transportFailure());
    executor.runUntilIdle();
    const int statusCalls = client->statuses.made;  // the upload task's refresh loop is asking

    begin(model->signOut());
    // A server error on sign-out moves the model to offline with the unreachable message, not to
    // signed out.
    client->signOuts.failLast(httpStatus(500));
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::offline());
    EXPECT_EQ(model->errorMessage.get(), unreachable);
    EXPECT_EQ(statusChanges, 1);

    // The loop's pass began before the sign-out and is dropped; the next one uploads again.
    client->statuses.answerLast(linkedAnswer());
    // This answer belongs to the pass that began before the sign-out, so the status stays offline.
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::offline());
    // One second later the loop makes a fresh pass; once it is answered as linked, the upload is
    // made a second time.
    executor.advance(1);
    ASSERT_EQ(client->statuses.made, statusCalls + 1);
    client->statuses.answerLast(linkedAnswer());
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));
    EXPECT_EQ(client->uploads.size(), 2u);
}

// The notch model raises the generation itself before it signs out; answers of the old one are dropped.
TEST_F(AccountModelTest, AnUploadOnItsWayWhenTheSignOutBeganIsNotWritten)
{
    link(amina);
    settings.setCalculationMethod(CalculationMethod::egyptian);
    model->queuePreferenceSync();
    executor.runUntilIdle();
    // The generation is raised first, then the sign-out begins, so the upload answer that arrives
    // afterwards counts as stale.
    model->raiseGeneration();
    begin(model->signOut());
    client->updates.answerLast(serverPreferences("Karachi"));
    executor.runUntilIdle();

    // Nothing from the stale answer was applied: the local method is unchanged, there is no sync
    // time, and the apply callback never ran.
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    EXPECT_EQ(model->lastSyncedAt.get(), std::nullopt);
    EXPECT_EQ(preferencesApplied, 0);
}

// ---- The download-link e-mail

struct EmailRow {
    // The name is used both as the test-name suffix and as gtest's printed form of the row.
    std::string name;
    std::function<std::exception_ptr()> failure;  // null: the server took the address
    // The value sendPendingDownloadEmail is expected to return.
    bool result;
    // Whether the address is still pending afterwards, so that it can be sent again later.
    bool kept;
};

// Lets gtest print a row by its name and not as raw bytes.
void PrintTo(const EmailRow& row, std::ostream* out)
{
    *out << row.name;
}

class DownloadEmailTest : public AccountModelTest, public ::testing::WithParamInterface<EmailRow> {};

TEST_P(DownloadEmailTest, TheAddressIsForgottenOnceTakenOrRefused)
{
    const auto& row = GetParam();
    defaults.setString(pendingDownloadEmailKey, "a@example.com");
    const auto send = spawn(executor, model->sendPendingDownloadEmail());
    executor.runUntilIdle();
    // Each row either answers the download-link request or fails it with that row's error.
    if (row.failure)
        client->downloadLinks.failLast(row.failure());
    else
        client->downloadLinks.answerLast({});
    executor.runUntilIdle();

    EXPECT_EQ(client->emails, std::vector<std::string>{"a@example.com"});
    EXPECT_EQ(send.result(), row.result);
    EXPECT_EQ(defaults.hasValue(pendingDownloadEmailKey), row.kept);
    // Sending the address leaves status, message and busy flag alone whatever the outcome.
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::starting());
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(model->isBusy.get());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadEmailTest,
    ::testing::Values(EmailRow{"Taken", nullptr, true, false},
                      EmailRow{"Status400", [] { return httpStatus(400); }, false, false},
                      EmailRow{"Status404", [] { return httpStatus(404); }, false, false},
                      EmailRow{"Status422", [] { return httpStatus(422); }, false, false},
                      EmailRow{"Status429", [] { return httpStatus(429); }, false, true},
                      EmailRow{"Status500", [] { return httpStatus(500); }, false, true},
                      EmailRow{"Status503", [] { return httpStatus(503); }, false, true},
                      EmailRow{"Transport", [] { return transportFailure(); }, false, true},
                      EmailRow{"MissingResult",
                               [] { return std::make_exception_ptr(DesktopLinkAPIError::missingResult()); }, false,
                               true}),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountModelTest, NothingKeptIsNothingSent)
{
    // With no address pending, the send returns true without making any request.
    const auto send = spawn(executor, model->sendPendingDownloadEmail());
    executor.runUntilIdle();
    EXPECT_TRUE(send.result());
    EXPECT_TRUE(client->emails.empty());
}

// The address forgotten after a send must be the one that was sent.
TEST_F(AccountModelTest, AnAddressSubmittedDuringASendStaysPending)
{
    // Both outcomes are tested, because either one forgets the address that was sent.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        defaults.setString(pendingDownloadEmailKey, "a@example.com");
        const auto send = spawn(executor, model->sendPendingDownloadEmail());
        executor.runUntilIdle();
        // A second address arrives while the first is still in flight; since only the sent address
        // may be forgotten, the newer one stays pending.
        model->submitDownloadEmail("b@example.com");
        if (refused)
            client->downloadLinks.failLast(httpStatus(400));
        else
            client->downloadLinks.answerLast({});
        executor.runUntilIdle();

        EXPECT_EQ(send.result(), !refused);
        EXPECT_EQ(defaults.stringValue(pendingDownloadEmailKey), "b@example.com");
    }
}

TEST_F(AccountModelTest, ASubmittedAddressIsRecordedWithAnalyticsAndKept)
{
    // Submitting stores the address both as the pending address and as the captured analytics
    // e-mail, and sets the person properties once.
    model->submitDownloadEmail("a@example.com");
    EXPECT_EQ(defaults.stringValue(pendingDownloadEmailKey), "a@example.com");
    EXPECT_EQ(defaults.stringValue(AnalyticsKey::capturedEmail), "a@example.com");
    EXPECT_EQ(analyticsClient.count(Op::setPersonProperties), 1);
    executor.runUntilIdle();
    EXPECT_TRUE(client->emails.empty());  // the caller sends it
}

struct RecreationRow {
    std::string name;
    // The captured e-mail recorded before the test, or none.
    std::optional<std::string> recordedBefore;
    // True when the test opens a pairing session, false when it links.
    bool pairing;
    // Whether submitting is expected to start a new pairing request.
    bool recreated;
};

void PrintTo(const RecreationRow& row, std::ostream* out)
{
    *out << row.name;
}

class RecreationTest : public AccountModelTest, public ::testing::WithParamInterface<RecreationRow> {};

// A new pairing request is made only when a pairing session is shown and the submitted address
// differs from one recorded earlier. The request uses the identity from after the analytics reset.
TEST_P(RecreationTest, TheShownSessionIsMadeAnewOnlyAfterAnIdentityReset)
{
    const auto& row = GetParam();
    if (row.recordedBefore)
        defaults.setString(AnalyticsKey::capturedEmail, *row.recordedBefore);
    if (row.pairing)
        openPairing(session("pairing-1"));
    else
        link(amina);
    const int pairingsBefore = client->pairings.made;

    model->submitDownloadEmail("new@example.com");
    executor.runUntilIdle();

    ASSERT_EQ(client->pairings.made, pairingsBefore + (row.recreated ? 1 : 0));
    if (!row.recreated)
        return;
    EXPECT_EQ(client->pairingIds.back(), "anonymous-1");  // the identity after the reset
    client->pairings.answerLast(session("pairing-2"));
    executor.runUntilIdle();
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("pairing-2")));
    EXPECT_FALSE(model->isBusy.get());
    // Replacing the shown session with the new one makes no status callback and leaves the model
    // not busy.
    EXPECT_EQ(statusChanges, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RecreationTest,
                         ::testing::Values(RecreationRow{"AnotherAddressWhilePairing", "old@example.com", true, true},
                                           RecreationRow{"FirstAddressWhilePairing", std::nullopt, true, false},
                                           RecreationRow{"SameAddressWhilePairing", "new@example.com", true, false},
                                           RecreationRow{"AnotherAddressWhileLinked", "old@example.com", false,
                                                         false}),
                         [](const auto& info) { return info.param.name; });

// Its helper gives the index of the recreation request, so tests can settle that request out of
// order.
class RecreationEndTest : public AccountModelTest {
public:
    // A session shown, then an address that resets the analytics identity; gives the new request.
    std::size_t recreate()
    {
        defaults.setString(AnalyticsKey::capturedEmail, "old@example.com");
        openPairing(session("pairing-1"));
        ObservedFieldWriter<DesktopAccountViewModel>::set(model->errorMessage, "shown");
        model->submitDownloadEmail("new@example.com");
        executor.runUntilIdle();
        // The recreation is the newest pairing request, so its index is the last one.
        return client->pairings.size() - 1;
    }
};

TEST_F(RecreationEndTest, AFailedRecreationLeavesTheSessionShownSilently)
{
    // A failed recreation keeps the old session and the message already shown, and makes no
    // callback.
    client->pairings.fail(recreate(), transportFailure());
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("pairing-1")));
    EXPECT_EQ(model->errorMessage.get(), "shown");
    EXPECT_EQ(statusChanges, 0);
}

TEST_F(RecreationEndTest, ARecreationOvertakenByANewStartIsDropped)
{
    const auto recreation = recreate();
    // A newer pairing start overtakes the recreation, so its later answer with pairing-2 is
    // dropped.
    openPairing(session("pairing-3"));
    client->pairings.answer(recreation, session("pairing-2"));
    executor.runUntilIdle();

    EXPECT_EQ(model->status.get(), DesktopAccountStatus::pairing(session("pairing-3")));
}

// The re-creation keeps the model alive until it ends.
TEST_F(AccountModelTest, TheRecreationHoldsTheModelUntilItEnds)
{
    defaults.setString(AnalyticsKey::capturedEmail, "old@example.com");
    openPairing(session("pairing-1"));
    model->submitDownloadEmail("new@example.com");
    executor.runUntilIdle();
    std::weak_ptr<DesktopAccountViewModel> held = model;
    // The test drops its own reference. The weak pointer stays alive until the recreation is
    // answered, so the recreation holds a strong reference to the model.
    model.reset();
    EXPECT_FALSE(held.expired());

    client->pairings.answerLast(session("pairing-2"));
    executor.runUntilIdle();
    EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace zelmor
