/*
 * Checks an account's display name: the name with surrounding spaces, tabs and newlines trimmed,
 * else the trimmed email, else the fixed text "Zelmor account"; a name or email that trims to
 * nothing counts as absent.
 */
#include "core/DesktopLinkedAccount.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

TEST(DesktopLinkedAccountTest, TheDisplayNameIsTheTrimmedNameElseTheTrimmedAddress)
{
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> email;
        std::string expected;
    };
    const Case cases[] = {
        {" Amina\n", "a@example.com", "Amina"},
        {"   ", std::nullopt, "Zelmor account"},
        {"", " a@example.com\t", "a@example.com"},
        {std::nullopt, "\n ", "Zelmor account"},
        {std::nullopt, std::nullopt, "Zelmor account"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((DesktopLinkedAccount{"id", c.name, c.email, false}.displayName()), c.expected)
            << c.name.value_or("none") << " / " << c.email.value_or("none");
}

}  // namespace
}  // namespace zelmor
