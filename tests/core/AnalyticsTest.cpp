/*
 * Drives Analytics against a client that records each call in order and an in-memory settings
 * store. Together these cover email identification, anonymous ids, account linking with
 * server-requested resets, and unlinking. Because the client and the store are fixture members,
 * each make() builds a fresh Analytics over the same recorded state, much like a relaunch. Tests
 * seed the store or the client's ids, run one or more operations, and compare the full call list
 * and the stored keys. The expected person properties always carry the fixed device and user names
 * that make() injects.
 */
#include "core/Analytics.h"

#include "platform/settings/InMemoryUserDefaults.h"
#include "support/RecordingAnalyticsClient.h"

#include <gtest/gtest.h>

namespace zelmor {
namespace {

using test::RecordingAnalyticsClient;
using Call = RecordingAnalyticsClient::Call;
using Op = RecordingAnalyticsClient::Operation;

class AnalyticsTest : public ::testing::Test {
protected:
    // Builds an Analytics over the shared client and defaults. The two lambdas supply the desktop
    // device and user names ("Desk", "Amina") seen in every person-property map, and the last
    // argument is the configuration that setup must pass to the client unchanged.
    Analytics make(bool testBuild = false)
    {
        AppBuildIdentity identity;
        identity.isTestBuild = testBuild;
        return Analytics(client, defaults, identity, [] { return std::string("Desk"); },
                         [] { return std::string("Amina"); }, {"key", "https://host.invalid", true});
    }

    // Person properties expected while the installation is identified only by an address:
    // signed_in is false and the address is sent under "email".
    static AnalyticsProperties emailProperties(std::string email)
    {
        return {{"email", std::move(email)},
                {"signed_in", false},
                {"desktop_device_name", "Desk"},
                {"desktop_user_name", "Amina"}};
    }
    // Person properties expected for a linked account: signed_in is true and "name" is the
    // account's display name, or a fallback when that is blank.
    static AnalyticsProperties accountProperties(std::string name)
    {
        return {{"name", std::move(name)},
                {"signed_in", true},
                {"desktop_device_name", "Desk"},
                {"desktop_user_name", "Amina"}};
    }

    // The recording client's calls, configuration and distinct/anonymous ids are public, so tests
    // read, clear or preset them directly.
    RecordingAnalyticsClient client;
    InMemoryUserDefaults defaults;
};

// Two accounts with distinct ids and names and no email, used to tell "the same account again"
// from "another account".
const DesktopLinkedAccount accountA{"A", "Amina", std::nullopt, false};
const DesktopLinkedAccount accountB{"B", "Bilal", std::nullopt, false};

TEST_F(AnalyticsTest, ATestBuildCallsNothingAndWritesNoKey)
{
    defaults.setString(AnalyticsKey::capturedEmail, "old@example.com");
    defaults.setString(AnalyticsKey::linkedAccountId, "A");
    // A snapshot of every stored value, so the end of the test can show that nothing was written
    // or removed.
    const auto before = defaults.values();
    auto analytics = make(true);

    analytics.configureAnalytics();
    analytics.captureAnalytics(analytics::OnboardingStarted{});
    // In a test build, identification reports no reset and the anonymous id is unknown, even
    // though an earlier address is stored.
    EXPECT_FALSE(analytics.identifyAnalyticsEmail("new@example.com"));
    EXPECT_EQ(analytics.currentAnonymousAnalyticsId(), std::nullopt);
    analytics.identifyLinkedAccount(accountB, true);
    analytics.resetAnalyticsAfterUnlink();

    EXPECT_TRUE(client.calls.empty());
    EXPECT_EQ(defaults.values(), before);
}

TEST_F(AnalyticsTest, ConfiguresOnceWithLifecycleEventsAndCapturesNameWithProperties)
{
    auto analytics = make();
    analytics.configureAnalytics();
    analytics.captureAnalytics(analytics::MadhabChanged{PrayerAstronomy::Madhab::hanafi});
    analytics.captureAnalytics(analytics::UpdateInitiated{"unknown"});

    // setup receives the configuration given to make() field for field.
    EXPECT_EQ(client.configuration, (AnalyticsConfiguration{"key", "https://host.invalid", true}));
    // configureAnalytics yields one setup call, and each capture passes the event's name and
    // properties as analyticsProperties builds them.
    EXPECT_EQ(client.calls, (std::vector<Call>{
                                {Op::setup, {}, {}},
                                {Op::capture, "madhab_changed", {{"madhab", std::int64_t{2}}}},
                                {Op::capture, "update_initiated", {{"found_version", "unknown"}}},
                            }));
    // The compiled-in configuration, unlike the one in make(), is checked only for lifecycle
    // capture being on.
    EXPECT_TRUE(builtInAnalyticsConfiguration().captureApplicationLifecycleEvents);
}

TEST_F(AnalyticsTest, IdentifyEmailResetsOnlyForAnotherRecordedAddress)
{
    struct Case {
        std::optional<std::string> recorded;
        std::string given;
        bool reset;
    };
    const Case cases[] = {
        {std::nullopt, "a@example.com", false},
        {"a@example.com", "a@example.com", false},
        {"a@example.com", "b@example.com", true},
        {"   \n", "b@example.com", false},          // only spaces counts as none
        {" a@example.com\n", "a@example.com", false},  // the recorded one is trimmed
        {"a@example.com", " a@example.com", true},     // the given one is not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given + " after " + c.recorded.value_or("none"));
        // The client and the stored address are cleared each round, because the fixture is shared
        // by every case in the loop.
        client.calls.clear();
        defaults.removeValue(AnalyticsKey::capturedEmail);
        if (c.recorded)
            defaults.setString(AnalyticsKey::capturedEmail, *c.recorded);
        auto analytics = make();

        EXPECT_EQ(analytics.identifyAnalyticsEmail(c.given), c.reset);

        std::vector<Call> expected;
        if (c.reset)
            expected.push_back({Op::reset, {}, {}});
        // Person properties are sent in every case, after the reset when there is one.
        expected.push_back({Op::setPersonProperties, {}, emailProperties(c.given)});
        EXPECT_EQ(client.calls, expected);
        // The given address is stored exactly as passed, without trimming.
        EXPECT_EQ(defaults.stringValue(AnalyticsKey::capturedEmail), c.given);
    }
}

TEST_F(AnalyticsTest, TheAnonymousIdIsTheTrimmedDistinctIdWhileAnonymous)
{
    struct Case {
        std::string distinct;
        std::string anonymous;
        std::optional<std::string> expected;
    };
    // An id is returned only when the client's distinct id equals its anonymous id and is not
    // blank once trimmed. Distinct "A" against anonymous "anon-1" means someone is identified, so
    // nothing is returned.
    const Case cases[] = {
        {" anon-1\n", " anon-1\n", "anon-1"},
        {"A", "anon-1", std::nullopt},  // identified
        {"  ", "  ", std::nullopt},
    };
    for (const auto& c : cases) {
        client.distinct = c.distinct;
        client.anonymous = c.anonymous;
        EXPECT_EQ(make().currentAnonymousAnalyticsId(), c.expected) << c.distinct;
    }
}

TEST_F(AnalyticsTest, LinkingTheSameAccountAgainOnlySetsPersonProperties)
{
    auto analytics = make();
    analytics.identifyLinkedAccount(accountA, false);
    analytics.identifyLinkedAccount(accountA, false);

    // The first link identifies with the account id. The second, with the same id already stored,
    // only refreshes person properties.
    EXPECT_EQ(client.calls, (std::vector<Call>{
                                {Op::identify, "A", accountProperties("Amina")},
                                {Op::setPersonProperties, {}, accountProperties("Amina")},
                            }));
    EXPECT_EQ(defaults.stringValue(AnalyticsKey::linkedAccountId), "A");
    // hasEverLinked stays set after the link, and unlinking later reads it.
    EXPECT_EQ(defaults.boolValue(AnalyticsKey::hasEverLinked), true);
}

TEST_F(AnalyticsTest, ARequestedResetIsCarriedOutOncePerAccount)
{
    auto analytics = make();
    analytics.identifyLinkedAccount(accountA, true);
    analytics.identifyLinkedAccount(accountA, true);
    analytics.identifyLinkedAccount(accountA, true);

    // The reset is done before the first identify, and the account id is stored as the applied
    // reset, so the second and third requests for the same account neither reset nor identify
    // again.
    EXPECT_EQ(client.calls, (std::vector<Call>{
                                {Op::reset, {}, {}},
                                {Op::identify, "A", accountProperties("Amina")},
                                {Op::setPersonProperties, {}, accountProperties("Amina")},
                                {Op::setPersonProperties, {}, accountProperties("Amina")},
                            }));
    EXPECT_EQ(defaults.stringValue(AnalyticsKey::appliedIdentityReset), "A");
}

// Where another account, or none, is recorded, a reset the server asked for still comes first.
TEST_F(AnalyticsTest, ARequestedResetIsNotSkippedWhenAnotherOrNoAccountIsRecorded)
{
    // Two rounds: no stored account, and account "B" stored with the client's distinct id set to
    // it as well.
    for (const auto& recorded : {std::optional<std::string>(), std::optional<std::string>("B")}) {
        SCOPED_TRACE(recorded.value_or("none"));
        // Assigning a default-constructed client clears the calls and the ids left by the previous
        // round.
        client = {};
        defaults.removeValue(AnalyticsKey::linkedAccountId);
        if (recorded) {
            defaults.setString(AnalyticsKey::linkedAccountId, *recorded);
            client.distinct = *recorded;
        }
        make().identifyLinkedAccount(accountA, true);

        // Whatever was stored, the requested reset comes before identify, since no reset has yet
        // been applied for "A".
        EXPECT_EQ(client.calls, (std::vector<Call>{
                                    {Op::reset, {}, {}},
                                    {Op::identify, "A", accountProperties("Amina")},
                                }));
        EXPECT_EQ(defaults.stringValue(AnalyticsKey::appliedIdentityReset), "A");
        EXPECT_EQ(defaults.stringValue(AnalyticsKey::linkedAccountId), "A");
    }
}

TEST_F(AnalyticsTest, AnotherAccountIsIdentifiedAfterAResetOnlyWhenKnownAsSomebodyElse)
{
    struct Case {
        std::string distinct;  // the anonymous id is "anonymous-0"
        bool reset;
    };
    // "A" is stored as linked. Linking "B" resets only when the client still knows the user as
    // "A"; a distinct id of another account or of the anonymous id does not reset.
    const Case cases[] = {{"A", true}, {"B", false}, {"anonymous-0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distinct);
        client = {};
        client.distinct = c.distinct;
        defaults.setString(AnalyticsKey::linkedAccountId, "A");
        make().identifyLinkedAccount(accountB, false);

        std::vector<Call> expected;
        if (c.reset)
            expected.push_back({Op::reset, {}, {}});
        expected.push_back({Op::identify, "B", accountProperties("Bilal")});
        EXPECT_EQ(client.calls, expected);
        EXPECT_EQ(defaults.stringValue(AnalyticsKey::linkedAccountId), "B");
    }
}

TEST_F(AnalyticsTest, TheAccountsTrimmedEmailIsAPersonPropertyWhenNotBlank)
{
    auto analytics = make();
    // The first account has a blank name and a padded email; the second has no name and a blank
    // email.
    analytics.identifyLinkedAccount({"A", "  ", " a@example.com\n", false}, false);
    analytics.identifyLinkedAccount({"A", std::nullopt, "  ", false}, false);

    // With a blank name, the trimmed email stands in as the name and is also sent as "email".
    auto withEmail = accountProperties("a@example.com");
    withEmail["email"] = "a@example.com";
    EXPECT_EQ(client.calls, (std::vector<Call>{
                                {Op::identify, "A", withEmail},
                                {Op::setPersonProperties, {}, accountProperties("Zelmor account")},
                            }));
}

TEST_F(AnalyticsTest, UnlinkingAfterALinkResetsAndForgetsTheAccountButNotThatItLinked)
{
    defaults.setString(AnalyticsKey::capturedEmail, "a@example.com");
    auto analytics = make();
    analytics.identifyLinkedAccount(accountA, true);
    // The calls from linking are dropped so that only the calls made by unlinking are compared.
    client.calls.clear();

    analytics.resetAnalyticsAfterUnlink();

    // After a link, unlinking only resets; the stored address is not sent again, even though one
    // is stored.
    EXPECT_EQ(client.calls, (std::vector<Call>{{Op::reset, {}, {}}}));
    EXPECT_FALSE(defaults.hasValue(AnalyticsKey::linkedAccountId));
    EXPECT_FALSE(defaults.hasValue(AnalyticsKey::appliedIdentityReset));
    // hasEverLinked outlives the unlink while both account keys are removed, so the next unlink
    // still takes this path.
    EXPECT_EQ(defaults.boolValue(AnalyticsKey::hasEverLinked), true);
}

TEST_F(AnalyticsTest, UnlinkingANeverLinkedInstallationIdentifiesItByItsAddressAgain)
{
    defaults.setString(AnalyticsKey::capturedEmail, " a@example.com ");
    // With no link ever made, unlinking does not reset. It sends the stored address, trimmed, as
    // email person properties.
    make().resetAnalyticsAfterUnlink();

    EXPECT_EQ(client.calls, (std::vector<Call>{{Op::setPersonProperties, {}, emailProperties("a@example.com")}}));
    // The trimmed address is written back over the padded one.
    EXPECT_EQ(defaults.stringValue(AnalyticsKey::capturedEmail), "a@example.com");
}

}  // namespace
}  // namespace zelmor
