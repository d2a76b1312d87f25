/*
 * Checks that panelAccountStatus turns each DesktopAccountStatus variant into a PanelAccountStatus
 * with the matching kind, and carries over its payload: the offline message, the pairing session
 * or the linked account.
 */
#include "panels/DesktopAccountPanel.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using Case = PanelAccountStatus::Case;

TEST(DesktopAccountPanel, MapsEveryStatusWithItsPayload)
{
    EXPECT_EQ(panelAccountStatus(DesktopAccountStatus::starting()).kind, Case::starting);
    EXPECT_EQ(panelAccountStatus(DesktopAccountStatus::signedOut()).kind, Case::signedOut);
    const auto offline = panelAccountStatus(DesktopAccountStatus::offline());
    EXPECT_EQ(offline.kind, Case::offline);
    EXPECT_EQ(offline.message, "Zelmor is offline.");
    // Pairing and linked payloads are compared whole with EXPECT_EQ, so both payload types need an
    // equality operator.
    const DesktopPairing session{"token", "https://link.invalid/p", 42};
    const auto pairing = panelAccountStatus(DesktopAccountStatus::pairing(session));
    EXPECT_EQ(pairing.kind, Case::pairing);
    EXPECT_EQ(pairing.pairing, session);
    const DesktopLinkedAccount account{"id", "Amina", std::nullopt, true};
    const auto linked = panelAccountStatus(DesktopAccountStatus::linked(account));
    EXPECT_EQ(linked.kind, Case::linked);
    EXPECT_EQ(linked.account, account);
}

}  // namespace
}  // namespace zelmor
