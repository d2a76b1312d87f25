/*
 * Tests the prayer notification copy store running over the live link client and a fake transport.
 * The transport records every request and answers by the end of its URL: the copy request gets
 * whatever `copyAnswer` holds, and anything else gets a fixed registration body. `refresh` spawns
 * the store's refresh on the manual executor and drains it. The test then reads the recorded
 * requests, the copy cached in settings and the captured log. `SetUp` puts the capturing sink into
 * `AppLog` and `TearDown` takes it out again, so each test reads only its own messages.
 */
#include "LinkTestSupport.h"

#include "api/Client.h"
#include "api/DesktopTokenMiddleware.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "link/LiveDesktopLinkClient.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "reminders/PrayerNotificationCopyStore.h"
#include "support/CapturingLogSink.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace zelmor;
using namespace zelmor::test;
using Json = nlohmann::json;

namespace {

// Answers the registration and the copy request by their paths.
class RoutingTransport final : public HttpTransport {
public:
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        // Requests are told apart only by the URL suffix, so the registration call and any other
        // path get the registration body.
        const bool copy = request.url.ends_with("getPrayerNotificationCopy");
        co_return copy ? copyAnswer : HttpResponse{200, {{"Content-Type", "application/json"}}, registration};
    }

    std::vector<HttpRequest> requests;
    // A tRPC-style `result.data` envelope holding a device. No test reads its fields; the body
    // only has to be accepted so the copy request follows.
    std::string registration = Json{{"result",
                                     {{"data",
                                       {{"status", "updated"},
                                        {"device",
                                         {{"id", "device-9"},
                                          {"displayName", "Studio"},
                                          {"localizedName", "Amal"},
                                          {"platform", "macos"}}}}}}}}
                                   .dump();
    // This stays default-constructed until a test sets it before calling `refresh`.
    HttpResponse copyAnswer;
};

// One Fajr text and one common start text, with every other list empty. The cache test checks only
// the version, "v7".
Json copyDocument()
{
    const Json texts = {{"Fajr", {"f"}},           {"Sunrise", Json::array()}, {"Dhuhr", Json::array()},
                        {"Asr", Json::array()},    {"Maghrib", Json::array()}, {"Isha", Json::array()},
                        {"jumuah", Json::array()}};
    return {{"version", "v7"},
            {"start", {{"common", {"s"}}, {"byPrayer", texts}}},
            {"before15", {{"common", Json::array()}, {"byPrayer", texts}}}};
}

// The copy store over the live link client: registration first, then the copy, both with the token.
class CopyStoreWiringTest : public ::testing::Test {
protected:
    void SetUp() override { AppLog::setSink(log); }
    void TearDown() override { AppLog::setSink(nullptr); }

    void refresh()
    {
        spawn(executor, store->refresh(true));
        // The transport answers without suspending, so draining the executor completes both the
        // registration and the copy fetch.
        executor.runUntilIdle();
    }

    ManualExecutor executor;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<RoutingTransport> transport = std::make_shared<RoutingTransport>();
    std::shared_ptr<FixedCredentialStore> credentials = std::make_shared<FixedCredentialStore>();
    // The token middleware reads the install token from `credentials` on each request. The same
    // transport also goes straight to the live client, which is why both requests land in
    // `requests`.
    LiveDesktopLinkClient client{
        std::make_shared<Client>("https://api.zelmor.test", transport,
                                 std::vector<std::shared_ptr<ClientMiddleware>>{std::make_shared<DesktopTokenMiddleware>(
                                     [store = credentials] { return store->installToken(); })}),
        "https://api.zelmor.test", credentials, transport, [] { return SystemNames{"Studio", "studio", "", "amal", "", ""}; }};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    std::shared_ptr<PrayerNotificationCopyStore> store =
        std::make_shared<PrayerNotificationCopyStore>(executor, executor, client, settings, 86'400);
};

TEST_F(CopyStoreWiringTest, RegistersThenFetchesAndCachesTheCopy)
{
    // The reply is labelled text/plain but carries JSON, and the copy is still expected to be
    // parsed and cached.
    transport->copyAnswer = {200, {{"Content-Type", "text/plain"}}, Json{{"result", {{"data", {{"copy", copyDocument()}}}}}}.dump()};
    refresh();
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_TRUE(transport->requests[0].url.ends_with("/api/trpc/desktopLink.registerDevice"));
    EXPECT_EQ(transport->requests[1].url, "https://api.zelmor.test/api/trpc/desktopLink.getPrayerNotificationCopy");
    for (const auto& request : transport->requests)
        EXPECT_EQ((HttpResponse{0, request.headers, std::nullopt}.header("x-desktop-token")), "install-token-1");
    ASSERT_TRUE(settings.cachedPrayerNotificationCopy());
    EXPECT_EQ(settings.cachedPrayerNotificationCopy()->version, "v7");
}

TEST_F(CopyStoreWiringTest, AFailedFetchIsLoggedAndKeepsTheCopy)
{
    // A 500 status with an empty object. Registration still succeeds, so only the copy fetch
    // fails. Nothing must be cached, and the last log line must start with the refresh-failure
    // prefix.
    transport->copyAnswer = {500, {}, std::string("{}")};
    refresh();
    EXPECT_FALSE(settings.cachedPrayerNotificationCopy());
    ASSERT_FALSE(log->messages().empty());
    EXPECT_TRUE(log->messages().back().starts_with("Failed to refresh prayer notification copy: "))
        << log->messages().back();
}

}  // namespace
