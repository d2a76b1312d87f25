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
    EXPECT_GT(statusChanges, 0);
    EXPECT_TRUE(account.canUseDebugTools()) << "an administrator";
    EXPECT_TRUE(account.isLinked());

    link(amina);
    EXPECT_FALSE(account.canUseDebugTools()) << "a linked account without administration";
}

}  // namespace
}  // namespace zelmor::test
