/*
 * Tests LiveDesktopLinkClient against a recording transport. outcome turns each operation's JSON
 * answer, wrapped in a result.data envelope, into one line of text, so a table can compare results
 * and link errors alike. Further tests check the request each operation sends and how device and
 * user names are chosen for registration. Others cover how endpoint URLs and the realtime key are
 * read from the environment with built-in fallbacks, and the notification-copy request, which goes
 * straight to the transport rather than through the API client. One FixedCredentialStore serves
 * both the client and the token middleware.
 */
#include "LinkTestSupport.h"

#include "api/Client.h"
#include "api/ClientError.h"
#include "api/DecodingError.h"
#include "api/DesktopLinkAPIError.h"
#include "api/DesktopTokenMiddleware.h"
#include "link/DesktopDeviceNames.h"
#include "link/DesktopLinkEndpoints.h"
#include "link/LiveDesktopLinkClient.h"
#include "platform/http/URLText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace zelmor;
using namespace zelmor::test;
using Json = nlohmann::json;

namespace {

// The device object that every register and status answer carries; its id is what registerDevice
// returns.
Json device()
{
    return {{"id", "device-7"}, {"displayName", "Studio"}, {"localizedName", "Amal"}, {"platform", "macos"}};
}

// A full preferences object. `changes` is merged with update, which replaces whole top-level keys,
// so passing adjustments replaces both fajr and isha together.
Json preferences(Json changes = Json::object())
{
    Json value = {{"calculationMethod", "Karachi"},
                  {"madhab", "Hanafi"},
                  {"highLatitudeRule", "TwilightAngle"},
                  {"polarCircleResolution", "Unresolved"},
                  {"shafaq", "Ahmer"},
                  {"use24HourClock", true},
                  {"adjustments", {{"fajr", 2}, {"isha", -3}}},
                  {"id", "p-1"},
                  {"userId", "u-1"},
                  {"hasCustomizedPreferences", true},
                  {"createdAt", "2025-01-01T00:00:00.000Z"},
                  {"updatedAt", "2025-03-01T12:00:00Z"}};
    value.update(changes);
    return value;
}

// Nests a linked status the way the status answer carries it: the inner status, device, account
// and preferences under status.
Json linkedStatus(Json account, Json preferencesObject)
{
    return {{"status", {{"status", "linked"}, {"device", device()}, {"account", account}, {"salahTimePreferences", preferencesObject}}}};
}

Json envelope(Json data)
{
    return {{"result", {{"data", std::move(data)}}}};
}

// Joins the six adjustments with '/' in the order fajr, sunrise, dhuhr, asr, maghrib, isha, and
// prints a missing high-latitude rule as '-'. With the default preferences this gives
// 2/0/0/0/0/-3, since only fajr and isha are sent.
std::string describe(const DesktopPrayerPreferences& p)
{
    const auto& a = p.adjustments;
    return p.calculationMethod + " " + p.madhab + " " + p.highLatitudeRule.value_or("-") + " " + p.shafaq + " " +
           (p.use24HourClock ? "24h" : "12h") + " " + std::to_string(a.fajr) + "/" + std::to_string(a.sunrise) + "/" +
           std::to_string(a.dhuhr) + "/" + std::to_string(a.asr) + "/" + std::to_string(a.maghrib) + "/" +
           std::to_string(a.isha);
}

// The outcome of an operation as one line: its result, or the link error it failed with.
template <class T>
Task<std::string> outcome(Task<T> operation, std::function<std::string(const T&)> summary)
{
    // Only DesktopLinkAPIError is turned into text; any other exception leaves the coroutine and
    // fails the test.
    try {
        T value = co_await std::move(operation);
        co_return summary(value);
    } catch (const DesktopLinkAPIError& error) {
        switch (error.kind) {
        case DesktopLinkAPIError::Kind::httpStatus:
            co_return "httpStatus " + std::to_string(error.statusCode);
        case DesktopLinkAPIError::Kind::missingResult:
            co_return "missingResult";
        case DesktopLinkAPIError::Kind::invalidDate:
            co_return "invalidDate " + error.dateText;
        }
    }
    // Reached only when the error's kind matched no case of the switch.
    co_return "?";
}

class LinkClientTest : public ::testing::Test {
protected:
    // Every call made after this gets the same status and body, with a JSON content type.
    void answer(int status, const Json& body)
    {
        transport->response = HttpResponse{status, {{"Content-Type", "application/json"}}, body.dump()};
    }

    ManualExecutor executor;
    std::shared_ptr<RecordingHttpTransport> transport = std::make_shared<RecordingHttpTransport>();
    std::shared_ptr<FixedCredentialStore> credentials = std::make_shared<FixedCredentialStore>();
    // In the order the register test reads them: a blank first name, a host name, an empty third
    // name, a fourth used as the user name, an OS version sent as is (trailing space included),
    // and a sixth that serves as a fallback device name.
    SystemNames names{"  ", "studio-desk", "", "amal", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 ",
                      "Debian GNU/Linux 12 (bookworm)"};
    // The middleware asks the same credential store for its token, so requests through the API
    // client and the direct copy request use one source.
    std::shared_ptr<Client> api = std::make_shared<Client>(
        "https://api.zelmor.test", transport,
        std::vector<std::shared_ptr<ClientMiddleware>>{std::make_shared<DesktopTokenMiddleware>(
            [store = credentials] { return store->installToken(); })});
    // Names come from a function, so each registration reads them afresh;
    // RegistersWithTheNamesReadNow changes them between calls.
    LiveDesktopLinkClient client{api, "https://api.zelmor.test", credentials, transport, [this] { return names; }};
};

// One answer (its status, and its body before wrapping) and the text the chosen operation must
// reduce to.
struct OperationCase {
    const char* name;
    int status;
    Json body;
    std::function<Task<std::string>(LiveDesktopLinkClient&)> call;
    std::string expected;
};

Task<std::string> registration(LiveDesktopLinkClient& client)
{
    return outcome<std::string>(client.registerDevice(), [](const std::string& id) { return id; });
}

Task<std::string> status(LiveDesktopLinkClient& client)
{
    return outcome<DesktopStatusSnapshot>(client.getStatus(), [](const DesktopStatusSnapshot& snapshot) {
        const auto* linked = snapshot.linked();
        if (!linked)
            return std::string("unlinked");
        const auto& account = linked->account;
        return account.id + " admin=" + (account.isAdmin ? "yes" : "no") + " " + describe(linked->preferences) +
               (linked->identityAction ? " reset" : "");
    });
}

Task<std::string> pairing(LiveDesktopLinkClient& client)
{
    return outcome<DesktopPairing>(client.createPairingSession(std::nullopt), [](const DesktopPairing& pairing) {
        // expiresAt is printed by casting the decoded time value to a whole number.
        return pairing.pairingToken + " " + pairing.qrUrl + " " + std::to_string(std::int64_t(pairing.expiresAt));
    });
}

Task<std::string> update(LiveDesktopLinkClient& client)
{
    // The request is empty, so only the decoding of the answer is tested.
    return outcome<DesktopPrayerPreferences>(client.updateDesktopPrayerPreferences({}), describe);
}

Json pairingAnswer(std::string qrUrl)
{
    return {{"pairing", {{"pairingToken", "pt-1"}, {"qrUrl", qrUrl}, {"expiresAt", "2025-03-01T12:00:00.000Z"}}}};
}

class OperationCases : public LinkClientTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationCases, AnswersBecomeTheApplicationsValues)
{
    const OperationCase& c = GetParam();
    // The case body goes inside the envelope, so every row tests decoding below result.data.
    answer(c.status, envelope(c.body));
    EXPECT_EQ(runTask(executor, c.call(client)), c.expected);
}

const Json alice = {{"id", "acc-1"}, {"name", "Alice"}};

// Register accepts only 200: a 201 with a valid body still fails with its status. An account
// without isAdmin counts as not admin, and an empty or a null high-latitude rule both mean none.
// Adjustments absent from the answer read as 0. A QR address that is empty, relative, or contains
// a space makes the pairing answer count as missing.
INSTANTIATE_TEST_SUITE_P(
    LiveDesktopLinkClient, OperationCases,
    ::testing::Values(
        OperationCase{"RegisterGivesTheDeviceId", 200, {{"status", "created"}, {"device", device()}}, registration,
                      "device-7"},
        OperationCase{"RegisterAnsweredWith500", 500, Json::object(), registration, "httpStatus 500"},
        OperationCase{"RegisterAnsweredWith201", 201, {{"status", "created"}, {"device", device()}}, registration,
                      "httpStatus 201"},
        OperationCase{"Unlinked", 200, {{"status", {{"status", "unlinked"}, {"device", device()}}}}, status,
                      "unlinked"},
        OperationCase{"LinkedWithoutIsAdmin", 200, linkedStatus(alice, preferences()), status,
                      "acc-1 admin=no Karachi Hanafi TwilightAngle Ahmer 24h 2/0/0/0/0/-3"},
        OperationCase{"LinkedAdminWithIdentityReset", 200,
                      [] {
                          // Adds the identity action to a linked answer from an admin account; the
                          // summary marks it with " reset".
                          Json s = linkedStatus({{"id", "acc-2"}, {"isAdmin", true}}, preferences());
                          s["status"]["identityAction"] = "reset_then_identify";
                          return s;
                      }(),
                      status, "acc-2 admin=yes Karachi Hanafi TwilightAngle Ahmer 24h 2/0/0/0/0/-3 reset"},
        OperationCase{"EmptyRuleIsNoRule", 200, linkedStatus(alice, preferences({{"highLatitudeRule", ""}})), status,
                      "acc-1 admin=no Karachi Hanafi - Ahmer 24h 2/0/0/0/0/-3"},
        OperationCase{"MissingRuleIsNoRule", 200, linkedStatus(alice, preferences({{"highLatitudeRule", nullptr}})),
                      status, "acc-1 admin=no Karachi Hanafi - Ahmer 24h 2/0/0/0/0/-3"},
        OperationCase{"OnlyFajrAndIsha", 200,
                      {{"preferences", preferences({{"adjustments", {{"fajr", 5}, {"isha", 7}}}})}}, update,
                      "Karachi Hanafi TwilightAngle Ahmer 24h 5/0/0/0/0/7"},
        OperationCase{"Jafari", 200,
                      {{"preferences", preferences({{"calculationMethod", "Jafari"}, {"madhab", "Shafi"}})}}, update,
                      "Jafari Shafi TwilightAngle Ahmer 24h 2/0/0/0/0/-3"},
        OperationCase{"UpdateAnsweredWith409", 409, Json::object(), update, "httpStatus 409"},
        OperationCase{"Pairing", 200, pairingAnswer("https://zelmor.test/pair?t=pt-1"), pairing,
                      "pt-1 https://zelmor.test/pair?t=pt-1 1740830400"},
        OperationCase{"PairingWithEmptyQrUrl", 200, pairingAnswer(""), pairing, "missingResult"},
        OperationCase{"PairingWithRelativeQrUrl", 200, pairingAnswer("pair?t=1"), pairing, "missingResult"},
        OperationCase{"PairingWithSpaceInQrUrl", 200, pairingAnswer("https://zelmor.test/a b"), pairing,
                      "missingResult"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LinkClientTest, EachOperationCarriesTheTokenAndItsBody)
{
    // Each operation gets its answer set before it runs, because the transport replies with
    // whatever was set last.
    answer(200, envelope({{"status", "signed_out"}, {"device", device()}}));
    runTask(executor, client.signOutDevice());
    answer(200, envelope({{"status", "already_sent"}}));
    runTask(executor, client.requestDownloadLink("amal@example.com"));

    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(transport->requests[0].url, "https://api.zelmor.test/api/trpc/desktopLink.signOutDevice");
    // Sign-out sends an empty JSON object as its body rather than no body.
    EXPECT_EQ(transport->requests[0].body, "{}");
    EXPECT_EQ(transport->requests[1].url, "https://api.zelmor.test/api/trpc/desktopLink.requestDownloadLink");
    EXPECT_EQ(Json::parse(transport->requests[1].body.value()), Json({{"email", "amal@example.com"}}));
    for (const auto& request : transport->requests)
        EXPECT_EQ((HttpResponse{0, request.headers, ""}.header("x-desktop-token")), "install-token-1");
}

TEST_F(LinkClientTest, FailuresInsideTheAPIClientStayWrapped)
{
    // The expiresAt text is a date with no time part, which the decoder rejects with invalidDate
    // carrying that text.
    answer(200, envelope({{"pairing", {{"pairingToken", "p"}, {"qrUrl", "https://q"}, {"expiresAt", "2025-03-01"}}}}));
    auto pairingTask = spawn(executor, client.createPairingSession("anon-1"));
    executor.runUntilIdle();
    try {
        // The failure comes out as ClientError with the link error kept as its underlying error,
        // unlike the copy request, which throws the link error directly.
        pairingTask.result();
        FAIL() << "the pairing did not fail";
    } catch (const ClientError& error) {
        const auto* underlying = error.underlyingAs<DesktopLinkAPIError>();
        ASSERT_NE(underlying, nullptr);
        EXPECT_EQ(*underlying, DesktopLinkAPIError::invalidDate("2025-03-01"));
    }
    // The anonymous id passed to createPairingSession is sent in the request body under its own
    // field.
    EXPECT_EQ(Json::parse(transport->requests.at(0).body.value()), Json({{"posthogDistinctId", "anon-1"}}));
}

TEST_F(LinkClientTest, RegistersWithTheNamesReadNow)
{
    answer(200, envelope({{"status", "updated"}, {"device", device()}}));
    runTask(executor, client.registerDevice());
    // Changing the names after the first registration must change what the second registration
    // sends.
    names.computerName = "Kitchen";
    runTask(executor, client.registerDevice());

    ASSERT_EQ(transport->requests.size(), 2u);
    const Json first = Json::parse(transport->requests[0].body.value());
    // The first name is blank, so the host name becomes the display name; the third is empty, so
    // the fourth becomes the localized name.
    EXPECT_EQ(first["displayName"], "studio-desk");
    EXPECT_EQ(first["hostName"], "studio-desk");
    EXPECT_EQ(first["localizedName"], "amal");
    // Here the platform field is macos even though the names describe a Linux system.
    EXPECT_EQ(first["platform"], "macos");
    // The OS version is sent untrimmed.
    EXPECT_EQ(first["osVersion"], "Debian GNU/Linux 12 (bookworm), Linux 6.1.0 ");
    EXPECT_EQ(Json::parse(transport->requests[1].body.value())["displayName"], "Kitchen");
}

// SystemNames in, and the display, host and localized names the register request must carry.
struct NamesCase {
    const char* name;
    SystemNames names;
    std::string displayName;
    std::optional<std::string> hostName;
    std::string localizedName;
};

class RegisterRequestNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(RegisterRequestNames, ComeFromTheFirstUsableName)
{
    const NamesCase& c = GetParam();
    // The build number is an integer rather than text, so it is left out; the short version string
    // is kept.
    const AppInfoDictionary info{{"CFBundleShortVersionString", std::string("1.2.0")},
                                 {"CFBundleVersion", std::int64_t(42)}};
    const auto request = makeRegisterDeviceRequest(c.names, info);
    EXPECT_EQ(request.displayName, c.displayName);
    // desktopDeviceName and desktopUserName must agree with the request, so both paths follow the
    // same rule.
    EXPECT_EQ(desktopDeviceName(c.names), c.displayName);
    EXPECT_EQ(request.hostName, c.hostName);
    EXPECT_EQ(request.localizedName, c.localizedName);
    EXPECT_EQ(desktopUserName(c.names), c.localizedName);
    EXPECT_EQ(request.appVersion, "1.2.0");
    EXPECT_EQ(request.appBuild, std::nullopt) << "a build number that is not text is left out";
}

// Names are trimmed before use. The display name is the first usable of the first name, the host
// name and the sixth (OS) name. localhost, localhost.localdomain and (none) are not usable as a
// display name but are still sent as the host name, while a blank host name is sent as none. With
// nothing usable, both names become "Linux computer". The localized name takes the third name,
// then the fourth, then the display name.
INSTANTIATE_TEST_SUITE_P(
    DesktopDeviceNames, RegisterRequestNames,
    ::testing::Values(
        NamesCase{"ComputerName", {"Amal’s Laptop\n", "amal-laptop", "Amal Haddad", "amal", "", ""}, "Amal’s Laptop",
                  "amal-laptop", "Amal Haddad"},
        NamesCase{"BlankComputerName", {"  ", " studio-desk ", "", "amal", "", ""}, "studio-desk", "studio-desk", "amal"},
        NamesCase{"NoHostName", {"", "", "", "amal", "", " Debian GNU/Linux 12 (bookworm) "},
                  "Debian GNU/Linux 12 (bookworm)", std::nullopt, "amal"},
        NamesCase{"LocalhostIsNoName", {"", "localhost", "", "amal", "", "Fedora Linux 40 (Workstation Edition)"},
                  "Fedora Linux 40 (Workstation Edition)", "localhost", "amal"},
        NamesCase{"LocalDomainIsNoName", {"", "localhost.localdomain", "", "amal", "", "Fedora Linux 40"},
                  "Fedora Linux 40", "localhost.localdomain", "amal"},
        NamesCase{"KernelsUnsetNameIsNoName", {"", "(none)", "", "amal", "", "Arch Linux"}, "Arch Linux", "(none)",
                  "amal"},
        NamesCase{"LocalhostOnly", {"", "localhost", "", "", "", ""}, "Linux computer", "localhost",
                  "Linux computer"},
        NamesCase{"NothingUsable", {" ", "\t", " ", "", "", " "}, "Linux computer", std::nullopt, "Linux computer"},
        NamesCase{"UserFallsBackToDevice", {"Desk", "", "", "", "", ""}, "Desk", std::nullopt, "Desk"}),
    [](const auto& info) { return info.param.name; });

// An environment, and the API base, realtime base, realtime key and configured flag it must
// produce.
struct EndpointCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string apiBase;
    std::string realtimeBase;
    std::string realtimeKey;
    bool realtimeConfigured;
};

class Endpoints : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(Endpoints, FollowTheEnvironmentAsEachAllows)
{
    const auto& c = GetParam();
    // An absent variable gives nullopt and an empty one gives the empty string; EmptyValues shows
    // the two are treated alike.
    const EnvironmentLookup environment = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = c.environment.find(std::string(name));
        if (found == c.environment.end())
            return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(desktopLinkAPIBaseURL(environment), c.apiBase);
    EXPECT_EQ(desktopLinkRealtimeBaseURL(environment), c.realtimeBase);
    EXPECT_EQ(desktopLinkRealtimePublishableKey(environment), c.realtimeKey);
    EXPECT_EQ(desktopLinkRealtimeIsConfigured(environment), c.realtimeConfigured);
}

// The built-in addresses, obtained from an environment where nothing is set, so rows can expect
// them without spelling them out.
const std::string builtInAPI = desktopLinkAPIBaseURL([](std::string_view) { return std::nullopt; });
const std::string builtInRealtime = desktopLinkRealtimeBaseURL([](std::string_view) { return std::nullopt; });
// The build's defaults are placeholders under ".invalid" unless the build configures real hosts.
const bool builtInAPIConfigured = !isPlaceholderURL(builtInAPI);
// The link counts as configured by default only when neither built-in address is a placeholder.
const bool builtInConfigured = builtInAPIConfigured && !isPlaceholderURL(builtInRealtime);

// An empty value, an address without a scheme, a socket scheme, or an ftp, file or data scheme
// each falls back to the built-in address, and each variable falls back on its own. Scheme case is
// ignored, and the text is kept as written. A placeholder address on either side makes configured
// false. UnusableRealtime shows configured can be true with no key set.
INSTANTIATE_TEST_SUITE_P(
    DesktopLinkEndpoints, Endpoints,
    ::testing::Values(
        EndpointCase{"NothingSet", {}, builtInAPI, builtInRealtime, "", builtInConfigured},
        EndpointCase{"AllSet",
                     {{"ZELMOR_DESKTOP_API_BASE_URL", "http://127.0.0.1:8080/api"},
                      {"ZELMOR_DESKTOP_SUPABASE_URL", "https://rt.example"},
                      {"ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_x"}},
                     "http://127.0.0.1:8080/api", "https://rt.example", "sb_publishable_x", true},
        EndpointCase{"PlaceholderRealtime",
                     {{"ZELMOR_DESKTOP_API_BASE_URL", "http://127.0.0.1:8080/api"},
                      {"ZELMOR_DESKTOP_SUPABASE_URL", "https://realtime.example.invalid"}},
                     "http://127.0.0.1:8080/api", "https://realtime.example.invalid", "", false},
        EndpointCase{"PlaceholderAPI",
                     {{"ZELMOR_DESKTOP_API_BASE_URL", "https://api.example.invalid"},
                      {"ZELMOR_DESKTOP_SUPABASE_URL", "https://rt.example"}},
                     "https://api.example.invalid", "https://rt.example", "", false},
        EndpointCase{"EmptyValues",
                     {{"ZELMOR_DESKTOP_API_BASE_URL", ""},
                      {"ZELMOR_DESKTOP_SUPABASE_URL", ""},
                      {"ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY", ""}},
                     builtInAPI, builtInRealtime, "", builtInConfigured},
        EndpointCase{"UnusableRealtime",
                     {{"ZELMOR_DESKTOP_API_BASE_URL", "http://127.0.0.1:8080/api"},
                      {"ZELMOR_DESKTOP_SUPABASE_URL", "rt.example"}},
                     "http://127.0.0.1:8080/api", builtInRealtime, "", !isPlaceholderURL(builtInRealtime)},
        // The realtime client makes the web address a socket's itself: a socket's address is no override.
        EndpointCase{"WebSocketRealtime", {{"ZELMOR_DESKTOP_SUPABASE_URL", "wss://rt.example"}}, builtInAPI,
                     builtInRealtime, "", builtInConfigured},
        EndpointCase{"UnusableAPIBase", {{"ZELMOR_DESKTOP_API_BASE_URL", "not a url"}}, builtInAPI, builtInRealtime,
                     "", builtInConfigured},
        // Only the web's own schemes: anything else would make and store a token for requests that all fail.
        EndpointCase{"FtpAPIBase", {{"ZELMOR_DESKTOP_API_BASE_URL", "ftp://api.example/"}}, builtInAPI,
                     builtInRealtime, "", builtInConfigured},
        EndpointCase{"FileAPIBase", {{"ZELMOR_DESKTOP_API_BASE_URL", "file://localhost/"}}, builtInAPI,
                     builtInRealtime, "", builtInConfigured},
        EndpointCase{"DataAPIBase", {{"ZELMOR_DESKTOP_API_BASE_URL", "data://text"}}, builtInAPI, builtInRealtime, "",
                     builtInConfigured},
        EndpointCase{"UpperCaseHttpsAPIBase", {{"ZELMOR_DESKTOP_API_BASE_URL", "HTTPS://api.example"}},
                     "HTTPS://api.example", builtInRealtime, "", !isPlaceholderURL(builtInRealtime)}),
    [](const auto& info) { return info.param.name; });

TEST(DesktopLinkEndpoints, BuiltInURLsParse)
{
    // Both built-in addresses use https.
    EXPECT_TRUE(builtInAPI.starts_with("https://"));
    EXPECT_TRUE(builtInRealtime.starts_with("https://"));
}

// The notification-copy request, outside the API client.
class CopyRequestTest : public LinkClientTest {
protected:
    // A client at another base address, sharing the fixture's API client, transport, credentials
    // and names.
    LiveDesktopLinkClient clientAt(std::string base)
    {
        return LiveDesktopLinkClient(api, std::move(base), credentials, transport, [this] { return names; });
    }

    // A copy document with a version and two sections, each holding common texts and a list for
    // each prayer name.
    static Json copyDocument()
    {
        const Json texts = {{"Fajr", {"f"}}, {"Sunrise", Json::array()}, {"Dhuhr", Json::array()},
                            {"Asr", Json::array()}, {"Maghrib", Json::array()}, {"Isha", Json::array()},
                            {"jumuah", Json::array()}};
        return {{"version", "v7"},
                {"start", {{"common", {"s"}}, {"byPrayer", texts}}},
                {"before15", {{"common", Json::array()}, {"byPrayer", texts}}}};
    }
};

TEST_F(CopyRequestTest, GoesToOnePathWithTheTokenAndAccept)
{
    // The content type is text/plain, yet the body is still decoded as JSON.
    transport->response = {200, {{"Content-Type", "text/plain"}}, envelope({{"copy", copyDocument()}}).dump()};
    // A trailing slash, no slash, and a query must all give the same request address: the path is
    // joined without a doubled slash, and the query is dropped.
    for (const char* base : {"https://api.zelmor.test/", "https://api.zelmor.test", "https://api.zelmor.test/?q=1"}) {
        auto copyClient = clientAt(base);
        EXPECT_EQ(runTask(executor, copyClient.getPrayerNotificationCopy()).version, "v7");
    }
    ASSERT_EQ(transport->requests.size(), 3u);
    for (const auto& request : transport->requests) {
        // A GET with no body and a 60-second timeout.
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.url, "https://api.zelmor.test/api/trpc/desktopLink.getPrayerNotificationCopy");
        // Exactly two headers, the token first and Accept second.
        EXPECT_EQ(request.headers,
                  (std::vector<HttpHeader>{{"x-desktop-token", "install-token-1"}, {"Accept", "application/json"}}));
        EXPECT_EQ(request.timeoutSeconds, 60);
        EXPECT_EQ(request.body, std::nullopt);
    }
}

TEST_F(CopyRequestTest, AnyStatusBut200FailsWithIt)
{
    for (int status : {204, 500}) {
        transport->response = {status, {}, envelope({{"copy", copyDocument()}}).dump()};
        try {
            runTask(executor, client.getPrayerNotificationCopy());
            ADD_FAILURE() << status << " did not fail";
        } catch (const DesktopLinkAPIError& error) {
            // This request reports its status with DesktopLinkAPIError directly, not wrapped in
            // ClientError, and it fails on 204 just as on 500.
            EXPECT_EQ(error, DesktopLinkAPIError::httpStatus(status));
        }
    }
}

TEST_F(CopyRequestTest, AnEnvelopeWithoutTheCopyFailsWithTheMissingKey)
{
    transport->response = {200, {}, R"({"result":{"data":{}}})"};
    try {
        runTask(executor, client.getPrayerNotificationCopy());
        FAIL() << "it did not fail";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind, DecodingError::Kind::keyNotFound);
        // The missing key is reported with its full path from the top of the envelope.
        EXPECT_EQ(error.codingPath, (CodingPath{"result", "data", "copy"}));
    }
}

TEST_F(CopyRequestTest, WithoutAUsableTokenNothingIsSent)
{
    credentials->failure = std::make_exception_ptr(std::runtime_error("no keyring"));
    // A failing credential store fails the call with the store's own error.
    EXPECT_THROW(runTask(executor, client.getPrayerNotificationCopy()), std::runtime_error);

    credentials->failure = nullptr;
    // A token containing a line break is refused before any request is built, and the call throws
    // invalid_argument.
    credentials->token = "token\r\nX-Admin: yes";
    EXPECT_THROW(runTask(executor, client.getPrayerNotificationCopy()), std::invalid_argument);
    // Neither call reached the transport.
    EXPECT_TRUE(transport->requests.empty());
}

}  // namespace
