/*
 * Checks canUseDebugTools against a table of account statuses and staff domains. An administrator
 * flag admits a linked account whatever its email. Otherwise the email's domain must equal the
 * staff domain, ignoring letter case, with no trimming and no subdomains. Every status that is not
 * linked is refused, and so is an absent status. A separate test pins the configured default
 * domain.
 */
#include "panels/accessory/DebugToolsGate.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

// Builds a linked status around one fixed account, so only the email and the administrator flag
// vary between cases.
DesktopAccountStatus linked(std::optional<std::string> email, bool isAdmin = false)
{
    return DesktopAccountStatus::linked({"account-1", "Amina", std::move(email), isAdmin});
}

struct GateCase {
    const char* name;
    std::optional<DesktopAccountStatus> status;
    std::string_view domain;
    bool expected;
};

// Each case's name becomes the test name through the lambda at instantiation, so names must be
// unique identifiers.
class DebugToolsGate : public testing::TestWithParam<GateCase> {};

TEST_P(DebugToolsGate, OnlyStaffAndAdministrators)
{
    EXPECT_EQ(canUseDebugTools(GetParam().status, GetParam().domain), GetParam().expected);
}

constexpr std::string_view staff = "zelmor.example";

INSTANTIATE_TEST_SUITE_P(
    Table, DebugToolsGate,
    testing::Values(
        GateCase{"AdministratorWithoutEmail", linked(std::nullopt, true), staff, true},
        GateCase{"AdministratorElsewhere", linked("a@elsewhere.example", true), staff, true},
        GateCase{"StaffAddress", linked("amina@zelmor.example"), staff, true},
        GateCase{"StaffAddressInAnyCase", linked("Amina@Zelmor.EXAMPLE"), staff, true},
        GateCase{"TrailingBlankFails", linked("amina@zelmor.example "), staff, false},
        GateCase{"SubdomainFails", linked("amina@mail.zelmor.example"), staff, false},
        GateCase{"OtherDomainFails", linked("amina@example.com"), staff, false},
        GateCase{"NoEmailFails", linked(std::nullopt), staff, false},
        GateCase{"EmptyDomainAdmitsNoAddress", linked("amina@"), "", false},
        GateCase{"EmptyDomainStillAdmitsAdministrators", linked(std::nullopt, true), "", true},
        GateCase{"Pairing", DesktopAccountStatus::pairing({"token", "https://zelmor.example/p", 0}), staff, false},
        GateCase{"Offline", DesktopAccountStatus::offline(), staff, false},
        GateCase{"Starting", DesktopAccountStatus::starting(), staff, false},
        GateCase{"SignedOut", DesktopAccountStatus::signedOut(), staff, false},
        GateCase{"NoAccountModel", std::nullopt, staff, false}),
    [](const testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// The one-argument form uses the configured staff domain, and the mixed-case address shows that
// case is folded on the address side.
TEST(DebugToolsGateDomain, ConfiguredInLowerCase)
{
    EXPECT_EQ(staffEmailDomain(), "zelmor-prayer.invalid");
    EXPECT_TRUE(canUseDebugTools(linked("Someone@ZELMOR-prayer.invalid")));
}

}  // namespace
}  // namespace zelmor
