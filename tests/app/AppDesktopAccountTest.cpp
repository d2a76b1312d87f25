/*
 * Tests the adapter that wraps the shared account model for the desktop app. While the adapter
 * lives, its onStatusChanged callback hears the model's changes and canUseDebugTools follows
 * whichever account is currently linked. Once the adapter is destroyed, later model changes reach
 * none of the callbacks that were set on it. The fixture supplies the model, fake client,
 * executor, settings and the link helper.
 */
#include "AppDesktopAccount.h"
#include "link/AccountTestSupport.h"

#include <gtest/gtest.h>

namespace zelmor::test {
namespace {

class AppDesktopAccountTest : public AccountModelTest {};

TEST_F(AppDesktopAccountTest, TheDelegatesCallbacksHearTheModelAndTheDeveloperGateFollowsTheLinkedAccount)
{
    AppDesktopAccount account(model);
    int statusChanges = 0;
    account.onStatusChanged = [&] { ++statusChanges; };
    EXPECT_FALSE(account.canUseDebugTools());

    link(bilal);
    // Only requires that some change was heard, not an exact count of notifications.
    EXPECT_GT(statusChanges, 0);
    EXPECT_TRUE(account.canUseDebugTools()) << "an administrator";
    EXPECT_TRUE(account.isLinked());

    // Relinking to a non-administrator must withdraw the gate, so it is read from the current
    // account and not kept after first being granted.
    link(amina);
    EXPECT_FALSE(account.canUseDebugTools()) << "a linked account without administration";
}

TEST_F(AppDesktopAccountTest, TheModelOutlivesTheAdapterAndItsLaterChangesReachNoOne)
{
    int heard = 0;
    {
        AppDesktopAccount account(model);
        account.onStatusChanged = [&] { ++heard; };
        account.onRemotePreferencesApplied = [&] { ++heard; };
    }

    // A linked answer that takes the server's preferences fires both of the model's callbacks.
    begin(model->refreshStatus({.applyPreferences = true}));
    client->statuses.answerLast(linkedAnswer(bilal));
    // Runs the queued work so the answer is handled before status and settings are checked.
    executor.runUntilIdle();
    ASSERT_EQ(model->status.get(), DesktopAccountStatus::linked(bilal));
    EXPECT_EQ(settings.calculationMethod(), PrayerAstronomy::CalculationMethod::karachi) << "the preferences were applied";
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace zelmor::test
