/*
 * Drives the geocoding client and reverse geocoder against a scripted transport and a manual
 * executor, so each request is recorded and time moves only when a test advances it. The fixture
 * writes a small country zone table into a temporary folder. geocoder() pairs that table with a
 * boundary file, and reverse() sets the scripted answer, runs one reverse geocoding to its end and
 * returns its handle. The tests check how far apart requests go out, the URLs and headers sent,
 * how addresses become placemarks with time zones, and which answers, positions and transport
 * failures end in which errors.
 */
#include "async/ManualExecutor.h"
#include "async/TaskHandle.h"
#include "platform/location/NominatimClient.h"
#include "platform/location/NominatimReverseGeocoder.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {
namespace {

// Answers every request with the scripted response, or fails with the scripted error, and
// notes the executor's time at which each request went out.
class ScriptedTransport final : public HttpTransport {
public:
    // The executor is kept by reference, so it must outlive this transport. The fixture declares
    // its executor first, so it is built before the transport and destroyed after it.
    explicit ScriptedTransport(const Executor& executor) : executor(executor) {}

    // The request and the clock reading are recorded before the outcome is chosen, so a request
    // that fails still shows in requests and sentAt.
    Task<HttpResponse> send(HttpRequest request) override
    {
        requests.push_back(request);
        sentAt.push_back(executor.monotonicNow());
        if (error)
            throw *error;
        co_return response;
    }

    const Executor& executor;
    // Defaults to a 200 answer holding an empty JSON object; reverse() overwrites it before each
    // run.
    HttpResponse response{200, {}, "{}"};
    std::optional<HttpTransportError> error;
    std::vector<HttpRequest> requests;
    // Seconds on the executor's monotonic clock, one per request, in send order; the rate test
    // compares these with whole seconds.
    std::vector<double> sentAt;
};

// An address the service answers for a position, and the placemark it becomes.
struct AddressCase {
    // Printed beside a failing comparison, so the failing case can be found.
    const char* name;
    double latitude;
    double longitude;
    const char* body;
    Placemark placemark;
};

class NominatimTest : public ::testing::Test {
protected:
    NominatimTest()
    {
        // Three rows, each with country codes, a reference position and a zone; the first row
        // covers two codes. Tests read this table when the boundary file can't be used, so a US
        // position chooses between the two US rows and a German one finds no row.
        std::ofstream(folder.path() / "zone1970.tab") << "FR,MC\t+4852+00220\tEurope/Paris\n"
                                                         "US\t+404251-0740023\tAmerica/New_York\tEastern\n"
                                                         "US\t+340308-1181434\tAmerica/Los_Angeles\tPacific\n";
    }

    // Every call makes a new client on the same transport and executor; tests that need request
    // spacing across tasks hand all of them one shared client.
    std::shared_ptr<NominatimClient> client(std::string baseUrl = "https://geo.test")
    {
        return std::make_shared<NominatimClient>(transport, executor, std::move(baseUrl));
    }

    // Zones from the kept boundary file, or from the country table when `boundaryFile` is unusable.
    NominatimReverseGeocoder geocoder(std::filesystem::path boundaryFile = TimeZoneBoundaries::bundledFile())
    {
        // The country table is read from the file the constructor wrote. Warnings go to the
        // captured log, which the city test expects to stay empty when the bundled boundary file
        // is used.
        auto zones = std::make_shared<const PlaceTimeZones>(
            boundaryFile, CountryZoneTable(folder.path() / "zone1970.tab"), log);
        return NominatimReverseGeocoder(client(), std::move(zones));
    }

    // Runs a reverse geocoding to its end: the placemarks, or the error it threw.
    TaskHandle<std::vector<Placemark>> reverse(double latitude, double longitude, std::string body, int status = 200,
                                               std::filesystem::path boundaryFile = TimeZoneBoundaries::bundledFile())
    {
        // The answer must be set before spawning, because the transport returns whatever it holds
        // at the moment the request is sent.
        transport->response = {status, {}, std::move(body)};
        auto handle = spawn(executor, geocoder(std::move(boundaryFile)).reverseGeocode(latitude, longitude));
        // Only queued work runs and the clock is never advanced, so the single request of each
        // call must go out at once; each call builds a fresh client through geocoder().
        executor.runUntilIdle();
        EXPECT_TRUE(handle.isDone());
        return handle;
    }
    // count is deduced from the array, so a test passes its case table directly. Each case gets
    // its own reverse() call and must yield exactly its one placemark, with the case name printed
    // on a mismatch.
    template <std::size_t count>
    void expectPlacemarks(const AddressCase (&cases)[count], const std::filesystem::path& boundaryFile)
    {
        for (const AddressCase& c : cases)
            EXPECT_EQ(reverse(c.latitude, c.longitude, c.body, 200, boundaryFile).result(),
                      std::vector<Placemark>{c.placemark})
                << c.name;
    }

    ManualExecutor executor;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(executor);
    TemporaryFolder folder;
    CapturingLogSink log;
};

// The answer is discarded; the rate test looks only at what reached the transport, where the q
// item shows up encoded into the /search URL.
Task<> fetch(std::shared_ptr<NominatimClient> client, std::string query)
{
    const std::vector<QueryItem> items{{"q", std::move(query)}};
    co_await client->get("/search", items);
}

TEST_F(NominatimTest, RequestsStartAtLeastASecondApartWhoeverSendsThem)
{
    auto shared = client();
    for (const char* query : {"a", "b", "c"})
        spawn(executor, fetch(shared, query));
    // All three tasks start at time 0, but only the first request is sent; the other two wait for
    // their slots.
    executor.runUntilIdle();
    EXPECT_EQ(transport->requests.size(), 1u);
    // At 0.999 the second request is still held. The next 0.001 brings the clock to exactly 1 and
    // releases it, so the gap is at least one second and no more.
    executor.advance(0.999);
    EXPECT_EQ(transport->requests.size(), 1u);
    executor.advance(0.001);
    EXPECT_EQ(transport->requests.size(), 2u);
    // At 2 the third request goes, which gives send times 0, 1 and 2, and it is the request for c,
    // so waiting tasks are sent in the order they started.
    executor.advance(1);
    ASSERT_EQ(transport->requests.size(), 3u);
    EXPECT_EQ(transport->sentAt, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(transport->requests[2].url, "https://geo.test/search?q=c");

    // After a quiet spell the next request goes at once.
    executor.advance(5);
    // The clock now reads 7, five seconds after the last send at 2, so d goes at 7 without
    // waiting.
    spawn(executor, fetch(shared, "d"));
    executor.runUntilIdle();
    EXPECT_EQ(transport->sentAt.back(), 7);
}

TEST_F(NominatimTest, RequestCarriesTheUserAgentAndTheTimeOut)
{
    // The base URL ends in a slash and the path starts with one, yet the URL checked below has a
    // single slash between them; the space is encoded as %20, not +.
    spawn(executor, fetch(client("https://geo.test/"), "x y"));
    executor.runUntilIdle();
    ASSERT_EQ(transport->requests.size(), 1u);
    const HttpRequest& request = transport->requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "https://geo.test/search?q=x%20y");
    // Exactly one header is sent, and every request carries a 60-second timeout.
    EXPECT_EQ(request.headers, (std::vector<HttpHeader>{{"User-Agent", "ZelmorPrayer/1.0 (prayer times app)"}}));
    EXPECT_EQ(request.timeoutSeconds, 60);
}

TEST(PercentEncodeQueryValue, KeepsOnlyUnreservedCharacters)
{
    // Letters, digits and the four marks - . _ ~ pass through unchanged.
    EXPECT_EQ(percentEncodeQueryValue("AZaz09-._~"), "AZaz09-._~");
    // Every other byte becomes % and two upper-case hex digits. This includes % itself and +,
    // which a form decoder would otherwise read as a space.
    EXPECT_EQ(percentEncodeQueryValue("a b&c=d+e/f?g#h%i"), "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25i");
    // Non-ASCII text is encoded byte by byte from its UTF-8 form.
    EXPECT_EQ(percentEncodeQueryValue("Île"), "%C3%8Ele");
    // The length argument keeps the embedded NUL in the string; the NUL and the newline are
    // encoded like any other byte.
    EXPECT_EQ(percentEncodeQueryValue(std::string("a\0b\n", 4)), "a%00b%0A");
}

TEST_F(NominatimTest, ReverseGeocodingAsksForTheAddressOfThePosition)
{
    // An answer of {} has no address and throws, but the request is still recorded, which the URL
    // checks below depend on.
    EXPECT_ANY_THROW(reverse(48.8566, 2.3522, "{}").result()) << "an answer without an address";
    EXPECT_ANY_THROW(reverse(-33.5, 0.00001, "{}").result());
    ASSERT_EQ(transport->requests.size(), 2u);
    EXPECT_EQ(transport->requests[0].url,
              "https://geo.test/reverse?lat=48.8566&lon=2.3522&format=jsonv2&addressdetails=1");
    // Coordinates are written in plain decimal, 0.00001 rather than an exponent form, and negative
    // values keep their sign; every reverse query asks for jsonv2 with address details.
    EXPECT_EQ(transport->requests[1].url,
              "https://geo.test/reverse?lat=-33.5&lon=0.00001&format=jsonv2&addressdetails=1");
    EXPECT_EQ(transport->requests[0].headers,
              (std::vector<HttpHeader>{{"User-Agent", "ZelmorPrayer/1.0 (prayer times app)"}}));
}

TEST_F(NominatimTest, AddressBecomesAPlacemarkWithTheZoneOfItsPosition)
{
    // Town is taken over village, an empty city is passed over for the village, and a lone hamlet
    // is used. A null state becomes no state and country codes are upper-cased. Nashville gets a
    // zone missing from the country table, so zones here come from the boundary data; open sea has
    // no address fields but still gets a zone.
    const AddressCase cases[] = {
        {"city", 48.8566, 2.3522,
         R"({"place_id":1,"display_name":"Paris","address":{"city":"Paris","state":"Île-de-France","country":"France","country_code":"fr"}})",
         {"Paris", "Île-de-France", "FR", "Europe/Paris"}},
        {"town before village", 34.4, -119.7,
         R"({"address":{"town":"Montecito","village":"Toro Canyon","state":"California","country_code":"us"}})",
         {"Montecito", "California", "US", "America/Los_Angeles"}},
        {"empty city falls through", 40.0, -75.0,
         R"({"address":{"city":"","village":"Chesterbrook","state":null,"country_code":"us"}})",
         {"Chesterbrook", std::nullopt, "US", "America/New_York"}},
        {"hamlet", 44.0, 4.0, R"({"address":{"hamlet":"Le Mas","country_code":"fr"}})",
         {"Le Mas", std::nullopt, "FR", "Europe/Paris"}},
        {"zone away from the country's principal city", 36.1627, -86.7816,
         R"({"address":{"city":"Nashville","state":"Tennessee","country_code":"us"}})",
         {"Nashville", "Tennessee", "US", "America/Chicago"}},
        {"open sea", 0, -30, R"({"address":{}})", {std::nullopt, std::nullopt, std::nullopt, "Etc/GMT+2"}},
    };
    expectPlacemarks(cases, TimeZoneBoundaries::bundledFile());
    // With a usable boundary file nothing is logged.
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(NominatimTest, WithoutBoundaryDataTheCountrysNearestZoneAnswers)
{
    // The boundary path below does not exist, so zones come from the country table. Nashville
    // takes the US row whose position is nearest, Germany has no row and gets no zone, and open
    // sea with no country gives an entirely empty placemark.
    const AddressCase cases[] = {
        {"nearest principal city", 36.1627, -86.7816,
         R"({"address":{"city":"Nashville","state":"Tennessee","country_code":"us"}})",
         {"Nashville", "Tennessee", "US", "America/New_York"}},
        {"country without a listed zone", 52.52, 13.405,
         R"({"address":{"city":"Berlin","state":"Berlin","country_code":"de"}})",
         {"Berlin", "Berlin", "DE", std::nullopt}},
        {"open sea", 0, -30, R"({"address":{}})", {}},
    };
    expectPlacemarks(cases, folder.path() / "absent.bin");
}

TEST_F(NominatimTest, NothingFoundIsNoPlacemark)
{
    // An answer with an error field means nothing was found and gives an empty list, whereas {}
    // with neither error nor address throws.
    EXPECT_TRUE(reverse(0, -30, R"({"error":"Unable to geocode"})").result().empty());
}

TEST_F(NominatimTest, UnusableAnswersAreGeocodingErrors)
{
    const struct {
        const char* name;
        const char* body;
        int status;
    } cases[] = {
        {"server error", R"({"error":"Internal"})", 500},
        {"rate limited", "<html>Bandwidth limit exceeded</html>", 429},
        {"not JSON", "<html>maintenance</html>", 200},
        {"array", R"([{"address":{}}])", 200},
        {"no address", R"({"place_id":1})", 200},
        {"address not an object", R"({"address":"Paris"})", 200},
        {"city not a string", R"({"address":{"city":12}})", 200},
        {"country code not a string", R"({"address":{"country_code":true}})", 200},
    };
    // Each answer fails for its own reason: a status other than 200, a body that is not JSON, a
    // top-level array, or an address that is missing or of the wrong type. All of them must
    // surface as GeocodingError.
    for (const auto& c : cases) {
        auto handle = reverse(48.8566, 2.3522, c.body, c.status);
        EXPECT_THROW(handle.result(), GeocodingError) << c.name;
    }
}

TEST_F(NominatimTest, AnAnswerNestedTooDeepIsRefusedBeforeItIsParsed)
{
    // A million opening brackets followed by a million closing ones. The exact message is checked
    // because an array answer is also refused with a GeocodingError, so the type alone would not
    // show which check fired.
    auto handle = reverse(48.8566, 2.3522, std::string(1'000'000, '[') + std::string(1'000'000, ']'));
    try {
        handle.result();
        // Reached only if result() returned placemarks instead of throwing.
        ADD_FAILURE() << "read";
    } catch (const GeocodingError& error) {
        EXPECT_STREQ(error.what(), "answer nests too deep");
    }
}

TEST_F(NominatimTest, PositionsOutOfRangeAreRejectedWithoutARequest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Latitude above 90, longitude below -180, NaN and infinity are each refused.
    const std::pair<double, double> positions[] = {{91, 0}, {0, -180.5}, {nan, 0}, {0, infinity}};
    for (const auto& [latitude, longitude] : positions) {
        auto handle = reverse(latitude, longitude, "{}");
        EXPECT_THROW(handle.result(), GeocodingError) << latitude << " " << longitude;
    }
    // None of the four positions reached the transport.
    EXPECT_TRUE(transport->requests.empty());
}

TEST_F(NominatimTest, FailedTransferReachesTheCaller)
{
    transport->error = HttpTransportError(HttpTransportError::Kind::timedOut, "The request timed out.");
    auto handle = reverse(48.8566, 2.3522, "{}");
    // The transport's error passes through as HttpTransportError with its kind intact, not turned
    // into a GeocodingError.
    try {
        handle.result();
        FAIL() << "expected the transport's error";
    } catch (const HttpTransportError& error) {
        EXPECT_EQ(error.kind, HttpTransportError::Kind::timedOut);
    }
}

}  // namespace
}  // namespace zelmor
