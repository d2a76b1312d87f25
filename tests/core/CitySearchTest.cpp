/*
 * Tests city search against a scripted HTTP transport. Each search builds a NominatimClient on the
 * fixture's transport and executor, spawns searchCities, runs the executor until it is idle and
 * reads the task's result. The transport records every request and either returns one fixed
 * response or throws one fixed error, so tests check both the URL the client built and how each
 * answer body becomes LocationResult values. A capturing log sink is installed for each test to
 * show whether a failure was logged, and how often.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "core/CitySearch.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// Answers every request with the scripted response, or fails with the scripted error.
class ScriptedTransport final : public HttpTransport {
public:
    // The request is recorded before the error check, so failed requests are counted too; the
    // stored error is thrown as a copy and stays set for later calls.
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        if (error)
            throw *error;
        co_return response;
    }

    // By default an empty JSON list with status 200, which is a valid answer with no hits.
    HttpResponse response{200, {}, "[]"};
    std::optional<HttpTransportError> error;
    std::vector<HttpRequest> requests;
};

// One hit of the service's answer with the given address members (raw JSON text).
std::string hit(const std::string& address, const std::string& lat = R"("21.4225")",
                const std::string& lon = R"("39.8262")")
{
    // lat and lon are pasted in as raw JSON, so callers pass quoted text for a normal hit or a
    // bare number to break the format; display_name is the label used when the address yields
    // none.
    return R"({"place_id":1,"lat":)" + lat + R"(,"lon":)" + lon +
           R"(,"display_name":"Full Name, Somewhere","importance":0.5,"address":{)" + address + "}}";
}

class CitySearchTest : public ::testing::Test {
protected:
    void SetUp() override { AppLog::setSink(log); }
    void TearDown() override { AppLog::setSink(nullptr); }

    // A new client per call carries no state from one search to the next. The task must be
    // finished after one runUntilIdle, because the scripted transport answers without waiting.
    std::vector<LocationResult> search(std::string query = "Mecca", std::optional<std::string> countryCode = {})
    {
        auto client = std::make_shared<NominatimClient>(transport, executor, "https://geo.test");
        auto handle = spawn(executor, searchCities(client, std::move(query), std::move(countryCode)));
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        return handle.result();
    }

    // Replaces the scripted response, then searches for the default query.
    std::vector<LocationResult> searchAnswering(const std::string& body, int status = 200)
    {
        transport->response = {status, {}, body};
        return search();
    }

    ManualExecutor executor;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
};

TEST_F(CitySearchTest, RequestCarriesTheFixedParametersInOrderAndTheUserAgent)
{
    search("Mecca");
    search("Mecca", "SA");
    ASSERT_EQ(transport->requests.size(), 2u);
    // The parameters follow q in a fixed order; a country code is lowercased and appended last, so
    // "SA" becomes &countrycodes=sa.
    const std::string fixed = "https://geo.test/search?q=Mecca&format=jsonv2&addressdetails=1&limit=8&featuretype=city";
    EXPECT_EQ(transport->requests[0].url, fixed);
    EXPECT_EQ(transport->requests[1].url, fixed + "&countrycodes=sa");
    for (const auto& request : transport->requests) {
        EXPECT_EQ(request.method, "GET");
        // Every request carries exactly one header, the user agent, and a 60-second timeout.
        EXPECT_EQ(request.headers, (std::vector<HttpHeader>{{"User-Agent", "ZelmorPrayer/1.0 (prayer times app)"}}));
        EXPECT_EQ(request.timeoutSeconds, 60);
    }
}

TEST_F(CitySearchTest, QueryIsPercentEncodedSoEveryCharacterArrivesAsTyped)
{
    // Every reserved character is percent-encoded, so a typed & or = cannot start a new parameter.
    // A space becomes %20 rather than +, a literal + becomes %2B, % becomes %25, and non-ASCII
    // text is encoded byte by byte from its UTF-8 form (ã is C3 A3). An empty query leaves nothing
    // after q=.
    const struct {
        const char* query;
        const char* encoded;
    } cases[] = {
        {"Al Madinah", "Al%20Madinah"},
        {"a&limit=100", "a%26limit%3D100"},
        {"Saint+Denis", "Saint%2BDenis"},
        {"São Paulo", "S%C3%A3o%20Paulo"},
        {"مكة", "%D9%85%D9%83%D8%A9"},
        {"50%#?/", "50%25%23%3F%2F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so index 0 is always this row's request.
        transport->requests.clear();
        search(c.query);
        ASSERT_EQ(transport->requests.size(), 1u);
        EXPECT_EQ(transport->requests[0].url,
                  std::string("https://geo.test/search?q=") + c.encoded +
                      "&format=jsonv2&addressdetails=1&limit=8&featuretype=city");
    }
}

TEST_F(CitySearchTest, LabelsAndCountryCodesFollowTheAddress)
{
    // The expected labels show the rules: a place name from city, town or village (county only
    // when none of these is present), then state, then country, with empty parts left out. A city
    // given as empty text still takes the place-name slot, so town is not tried, while a null city
    // counts as absent. When no part is left, display_name becomes the label. country_code is
    // uppercased, or absent if the address has none.
    const struct {
        const char* address;
        const char* label;
        std::optional<std::string> countryCode;
    } cases[] = {
        {R"("city":"Medina","state":"Al Madinah Province","country":"Saudi Arabia","country_code":"sa")",
         "Medina, Al Madinah Province, Saudi Arabia", "SA"},
        {R"("town":"Hamelin","state":"Lower Saxony","country":"Germany")", "Hamelin, Lower Saxony, Germany", {}},
        {R"("city":"","town":"Hamelin","state":"Lower Saxony","country":"Germany")", "Lower Saxony, Germany", {}},
        {R"("village":"Grindelwald","county":"Interlaken","country":"Switzerland")", "Grindelwald, Switzerland", {}},
        {R"("county":"Cork","country":"Ireland","country_code":"ie")", "Cork, Ireland", "IE"},
        {R"("city":null,"town":"Ely","state":"","country":"UK")", "Ely, UK", {}},
        {R"()", "Full Name, Somewhere", {}},
        {R"("city":"","country_code":"fr")", "Full Name, Somewhere", "FR"},
    };
    for (const auto& c : cases) {
        const auto results = searchAnswering("[" + hit(c.address) + "]");
        ASSERT_EQ(results.size(), 1u) << c.address;
        EXPECT_EQ(results[0].label, c.label) << c.address;
        EXPECT_EQ(results[0].countryCode, c.countryCode) << c.address;
        // The coordinates come from the quoted default lat and lon that hit writes.
        EXPECT_EQ(results[0].coordinates, (Coordinates{21.4225, 39.8262}));
    }
    // Well-formed hits log nothing, whatever their address holds.
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(CitySearchTest, HitsWhoseCoordinatesAreNoNumbersInRangeAreDropped)
{
    // A coordinate must be the whole string read as a decimal number. An exponent and a leading +
    // are accepted, but surrounding spaces, suffixes, hex, a doubled sign, nan, inf and values
    // that overflow are not. The ranges are inclusive, so 90 and −180 pass while 90.0001 and 180.5
    // do not.
    const struct {
        const char* lat;
        const char* lon;
        std::optional<Coordinates> kept;
    } cases[] = {
        {"21.4225", "39.8262", Coordinates{21.4225, 39.8262}},
        {"-33.8688", "151.2093", Coordinates{-33.8688, 151.2093}},
        {"90", "-180", Coordinates{90, -180}},
        {"2.14e1", "+39.5", Coordinates{21.4, 39.5}},
        {" 21.4", "39.8", std::nullopt},
        {"21.4 ", "39.8", std::nullopt},
        {"21.4N", "39.8", std::nullopt},
        {"21.4", "", std::nullopt},
        {"", "39.8", std::nullopt},
        {"nan", "39.8", std::nullopt},
        {"21.4", "inf", std::nullopt},
        {"1e400", "39.8", std::nullopt},
        {"0x15", "39.8", std::nullopt},
        {"90.0001", "39.8", std::nullopt},
        {"21.4", "180.5", std::nullopt},
        {"--21", "39.8", std::nullopt},
        {"+-21", "39.8", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string address = R"("city":"Bad")";
        // The hit under test sits between two good ones, so the labels show that it is dropped
        // alone and that the others keep their order.
        const auto results = searchAnswering("[" + hit(R"("city":"Before")") + "," +
                                             hit(address, std::string("\"") + c.lat + "\"",
                                                 std::string("\"") + c.lon + "\"") +
                                             "," + hit(R"("city":"After")") + "]");
        std::vector<std::string> labels;
        for (const auto& result : results)
            labels.push_back(result.label);
        if (c.kept) {
            EXPECT_EQ(labels, (std::vector<std::string>{"Before", "Bad", "After"})) << c.lat << " " << c.lon;
            ASSERT_EQ(results.size(), 3u);
            EXPECT_DOUBLE_EQ(results[1].coordinates.latitude, c.kept->latitude);
            EXPECT_DOUBLE_EQ(results[1].coordinates.longitude, c.kept->longitude);
        } else {
            EXPECT_EQ(labels, (std::vector<std::string>{"Before", "After"})) << c.lat << " " << c.lon;
        }
    }
    // Dropping a hit is not an error, so nothing is logged.
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(CitySearchTest, AnswerThatIsNotTheDocumentedListIsLoggedOnceAndGivesNothing)
{
    // Unlike a bad coordinate, any of these shapes throws away the whole answer, even when other
    // hits in it are well formed, as the "city not a string" row shows. A non-200 status with a
    // non-list body is handled the same way as a broken body sent with 200.
    const struct {
        const char* name;
        std::string body;
        int status;
    } cases[] = {
        {"error object", R"({"error":{"code":500,"message":"Internal error"}})", 500},
        {"html page", "<html><body>Too many requests</body></html>", 429},
        {"empty body", "", 200},
        {"truncated", "[" + hit(R"("city":"Medina")"), 200},
        {"hit not an object", R"(["Medina"])", 200},
        {"lat is a number", "[" + hit(R"("city":"Medina")", "21.4") + "]", 200},
        {"lon missing", R"([{"lat":"1","display_name":"x","address":{}}])", 200},
        {"display_name missing", R"([{"lat":"1","lon":"2","address":{}}])", 200},
        {"address missing", R"([{"lat":"1","lon":"2","display_name":"x"}])", 200},
        {"address not an object", R"([{"lat":"1","lon":"2","display_name":"x","address":"Paris"}])", 200},
        {"city not a string", "[" + hit(R"("city":"Medina")") + "," + hit(R"("city":7)") + "]", 200},
        {"country code not a string", "[" + hit(R"("country_code":["sa"])") + "]", 200},
        {"invalid UTF-8", "[" + hit("\"city\":\"M\xff\"") + "]", 200},
    };
    for (const auto& c : cases) {
        log->clear();
        EXPECT_TRUE(searchAnswering(c.body, c.status).empty()) << c.name;
        ASSERT_EQ(log->entries().size(), 1u) << c.name;
        const LogEntry& entry = log->entries()[0];
        EXPECT_EQ(entry.category, "location");
        EXPECT_EQ(entry.level, LogLevel::error);
        // rfind from position 0 is a starts-with test: the message is the fixed prefix followed by
        // the reason.
        EXPECT_EQ(entry.message.rfind("Nominatim search failed: ", 0), 0u) << entry.message;
    }
}

TEST_F(CitySearchTest, AnAnswerNestedTooDeepIsRefusedBeforeItIsParsed)
{
    // A million opening brackets followed by a million closing ones form a well-formed list of
    // lists; the answer must be refused on its depth before parsing, with that reason in the
    // message.
    EXPECT_TRUE(searchAnswering(std::string(1'000'000, '[') + std::string(1'000'000, ']')).empty());
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_NE(log->entries()[0].message.find("answer nests too deep"), std::string::npos) << log->entries()[0].message;
}

TEST_F(CitySearchTest, EmptyListIsAnAnswerNotAFailure)
{
    EXPECT_TRUE(searchAnswering("[]").empty());
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(CitySearchTest, FailedTransferIsLoggedAndGivesNothing)
{
    // The transport throws this error, and its text follows the prefix in the log.
    transport->error = HttpTransportError(HttpTransportError::Kind::timedOut, "The request timed out.");
    EXPECT_TRUE(search().empty());
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Nominatim search failed: The request timed out."});
}

TEST_F(CitySearchTest, CancelledSearchIsLoggedAndGivesNothing)
{
    auto client = std::make_shared<NominatimClient>(transport, executor, "https://geo.test");
    // One client serves both searches, so the second search has to wait for the first.
    auto first = spawn(executor, searchCities(client, "Mecca", std::nullopt));
    executor.runUntilIdle();
    // The second search waits for its turn with the service and is cancelled meanwhile.
    auto second = spawn(executor, searchCities(client, "Medina", std::nullopt));
    executor.runUntilIdle();
    // The cancel comes after the executor went idle with the second search still waiting, and only
    // the first request ever reaches the transport.
    second.cancel();
    executor.runUntilIdle();
    ASSERT_TRUE(second.isDone());
    EXPECT_TRUE(second.result().empty());
    EXPECT_EQ(transport->requests.size(), 1u);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Nominatim search failed: task cancelled"});
}

TEST_F(CitySearchTest, EveryResultGetsAFreshRandomIdentifier)
{
    const std::string body = "[" + hit(R"("city":"Mecca")") + "," + hit(R"("city":"Mecca")") + "]";
    auto results = searchAnswering(body);
    const auto again = searchAnswering(body);
    results.insert(results.end(), again.begin(), again.end());
    ASSERT_EQ(results.size(), 4u);
    // Uppercase version-4 UUIDs: 4 starts the third group, and 8, 9, A or B starts the fourth.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    // All four identifiers must be distinct, even though they come from two identical hits in each
    // of two identical searches.
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_TRUE(std::regex_match(results[i].id, uuid)) << results[i].id;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(results[i].id, results[j].id);
    }
}

}  // namespace
}  // namespace zelmor
