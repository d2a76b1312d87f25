/*
 * Tests how the account model uploads local prayer preference changes and when it takes
 * preferences from the server. A fixture subclass changes the calculation method in settings and
 * queues a sync, as the UI would. Tests interleave uploads (`client->updates`), status refreshes
 * (`client->statuses`) and pairing in chosen orders. They check which requests go out, what
 * settings end up holding, `lastSyncedAt` and the `preferencesApplied` counter.
 */
#include "link/AccountTestSupport.h"
#include "link/ServerPrayerPreferences.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using namespace test;
using PrayerAstronomy::CalculationMethod;
using PrayerAstronomy::Madhab;

// The message expected in `errorMessage` after a failed upload.
const std::string syncPending = "Changes will sync when Zelmor reconnects.";

class PreferenceSyncTest : public AccountModelTest {
public:
    // The user picks another method; the notch model then queues the upload.
    void change(CalculationMethod method)
    {
        // Settings are written first, so the upload built from them carries the new method.
        settings.setCalculationMethod(method);
        model->queuePreferenceSync();
    }
};

TEST_F(PreferenceSyncTest, ThreeQuickChangesSendTwoRequestsAndOnlyTheLastAnswerIsWritten)
{
    link(amina);
    change(CalculationMethod::egyptian);
    executor.runUntilIdle();
    change(CalculationMethod::tehran);
    change(CalculationMethod::turkey);
    // Built from settings after the last change. The second upload must equal this exact request.
    const auto last = serverPrayerPreferences(settings);
    executor.runUntilIdle();
    // The first upload is still unanswered, so the two later changes wait instead of sending their
    // own.
    ASSERT_EQ(client->uploads.size(), 1u);

    client->updates.answerLast(serverPreferences("Egyptian"));  // the answer to the first change
    executor.runUntilIdle();
    // The answer to the first upload must not replace the newer local choice.
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::turkey);
    ASSERT_EQ(client->uploads.size(), 2u);
    EXPECT_EQ(client->uploads[1], last);

    client->updates.answerLast(serverPreferences("Turkey"));
    executor.runUntilIdle();
    EXPECT_EQ(client->uploads.size(), 2u);
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::turkey);
    // Madhab comes from the server answer, whose preferences use "Hanafi".
    EXPECT_EQ(settings.madhab(), Madhab::hanafi);  // the server's answer, written
    EXPECT_EQ(model->lastSyncedAt.get(), executor.now());
    EXPECT_EQ(preferencesApplied, 1);
}

TEST_F(PreferenceSyncTest, ChangesMadeWhileNotLinkedAreNeverSent)
{
    // Two ways to be out of the linked state: an unlinked status answer, and a pairing that fails
    // as if offline.
    const std::function<void()> unlink[] = {
        [&] {
            begin(model->refreshStatus({.applyPreferences = false}));
            client->statuses.answerLast(unlinkedAnswer());
        },
        [&] {
            begin(model->startPairing());
            client->pairings.failLast(transportFailure());  // offline
        },
    };
    for (const auto& leaveLinked : unlink) {
        leaveLinked();
        executor.runUntilIdle();
        ASSERT_FALSE(model->isLinked());
        change(CalculationMethod::egyptian);
        link(amina);
        // The 60 s gives any delayed or retried upload time to fire; none must.
        executor.advance(60);
        EXPECT_TRUE(client->uploads.empty());
    }
}

// A failed upload keeps its request, shows its message and is sent again after a linked answer,
// whose own preferences must not overwrite the local change.
TEST_F(PreferenceSyncTest, AFailedUploadIsSentAgainAfterTheNextLinkedAnswer)
{
    link(amina);
    change(CalculationMethod::egyptian);
    executor.runUntilIdle();
    client->updates.failLast(transportFailure());
    executor.runUntilIdle();
    EXPECT_EQ(model->errorMessage.get(), syncPending);
    EXPECT_EQ(model->status.get(), DesktopAccountStatus::linked(amina));

    // The upload task now waits in the refresh loop.
    ASSERT_TRUE(client->statuses.isLastOpen());
    // The server still reports Karachi, but the failed local Egyptian change is kept and its
    // upload is repeated unchanged.
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences("Karachi")));
    executor.runUntilIdle();
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    ASSERT_EQ(client->uploads.size(), 2u);
    EXPECT_EQ(client->uploads[1], client->uploads[0]);

    client->updates.answerLast(serverPreferences("Egyptian"));
    executor.runUntilIdle();
    EXPECT_EQ(model->errorMessage.get(), std::nullopt);
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    EXPECT_EQ(preferencesApplied, 1);
    // The task has finished, so a further minute brings no retry.
    executor.advance(60);
    EXPECT_EQ(client->uploads.size(), 2u);

    // The task has ended: the next change starts a new one.
    change(CalculationMethod::qatar);
    executor.runUntilIdle();
    EXPECT_EQ(client->uploads.size(), 3u);
}

TEST_F(PreferenceSyncTest, ALinkedAnswerWhileAnUploadIsOnItsWayDoesNotOverwriteTheChange)
{
    link(amina);
    change(CalculationMethod::egyptian);
    begin(model->refreshStatus({.applyPreferences = true}));
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences("Karachi")));
    executor.runUntilIdle();

    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    // The refresh is expected to keep the pending local method and apply nothing while the upload
    // is unanswered.
    EXPECT_EQ(client->uploads.size(), 1u);  // one upload on the wire at a time
    EXPECT_EQ(preferencesApplied, 0);
}

// The status answer may predate the upload that finished during the refresh.
TEST_F(PreferenceSyncTest, AStatusAnswerStartedBeforeAnUploadFinishedIsNotApplied)
{
    link(amina);
    change(CalculationMethod::egyptian);
    executor.runUntilIdle();
    begin(model->refreshStatus({.applyPreferences = true}));
    // The upload finishes while the refresh is still waiting. The status answer that arrives
    // afterwards carries older data and is ignored.
    client->updates.answerLast(serverPreferences("Egyptian"));
    executor.runUntilIdle();
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences("Karachi")));
    executor.runUntilIdle();

    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::egyptian);
    EXPECT_EQ(preferencesApplied, 1);
}

TEST_F(PreferenceSyncTest, AnUnknownServerMethodKeepsTheLocalOneButStillCountsAsSynced)
{
    settings.setCalculationMethod(CalculationMethod::dubai);
    begin(model->refreshStatus({.applyPreferences = true}));
    // "Jafari" maps to no local method. The local Dubai method stays, but the madhab is still
    // taken and the sync still counts.
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences("Jafari")));
    executor.runUntilIdle();

    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::dubai);
    EXPECT_EQ(settings.madhab(), Madhab::hanafi);
    EXPECT_EQ(model->lastSyncedAt.get(), executor.now());
    EXPECT_EQ(preferencesApplied, 1);
}

TEST_F(PreferenceSyncTest, AnotherAccountDropsThePendingChangeAndItsSettingsAreTaken)
{
    link(amina);
    change(CalculationMethod::egyptian);
    executor.runUntilIdle();
    begin(model->refreshStatus({.applyPreferences = true}));
    // A different account's answer drops Amina's pending change and writes Bilal's server settings
    // instead.
    client->statuses.answerLast(linkedAnswer(bilal, serverPreferences("Karachi")));
    executor.runUntilIdle();
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::karachi);

    client->updates.answerLast(serverPreferences("Egyptian"));  // answers the dropped request
    executor.runUntilIdle();
    executor.advance(60);
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::karachi);
    EXPECT_EQ(client->uploads.size(), 1u);
    EXPECT_EQ(preferencesApplied, 1);
}

TEST_F(PreferenceSyncTest, AnswersAreTakenOnlyWhenAskedFor)
{
    begin(model->refreshStatus({.applyPreferences = false}));
    client->statuses.answerLast(linkedAnswer(amina, serverPreferences("Karachi")));
    executor.runUntilIdle();

    // With `applyPreferences` off, settings keep their default method and no sync time is
    // recorded.
    EXPECT_EQ(settings.calculationMethod(), CalculationMethod::muslimWorldLeague);
    EXPECT_EQ(model->lastSyncedAt.get(), std::nullopt);
    EXPECT_EQ(preferencesApplied, 0);
}

TEST_F(PreferenceSyncTest, AnUploadAnsweredAfterTheStatusLeftLinkedWritesNothing)
{
    link(amina);
    change(CalculationMethod::egyptian);
    executor.runUntilIdle();
    // Pairing moves the status out of linked, so the later upload answer must leave the madhab at
    // its default, Shafi.
    openPairing(session());
    client->updates.answerLast(serverPreferences("Karachi"));
    executor.runUntilIdle();

    EXPECT_EQ(settings.madhab(), Madhab::shafi);
    EXPECT_EQ(preferencesApplied, 0);
}

}  // namespace
}  // namespace zelmor
