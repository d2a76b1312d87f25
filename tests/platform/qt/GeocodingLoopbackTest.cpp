/*
 * Runs city search and Nominatim reverse geocoding through the Qt HTTP transport against a
 * loopback server with scripted answers. The tests check the parsed results, the exact request
 * targets and headers, and that a failed request logs one entry and gives an empty result. Each
 * test installs its capturing sink as the application log and removes it afterwards. run spawns a
 * task and keeps the Qt event loop going until the task ends or a ten-second timer stops it.
 */
#include "async/TaskHandle.h"
#include "core/AppLog.h"
#include "core/CitySearch.h"
#include "platform/location/NominatimReverseGeocoder.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace zelmor {
namespace {

using testing::LoopbackHttpServer;

// Three hits: the second has a latitude that does not parse and is skipped, so the search yields
// two results.
constexpr const char* meccaAnswer = R"([
  {"place_id":1,"lat":"21.4224779","lon":"39.8251832","display_name":"Mecca, Makkah Region, Saudi Arabia",
   "address":{"city":"Mecca","state":"Makkah Region","country":"Saudi Arabia","country_code":"sa"}},
  {"place_id":2,"lat":"21.4N","lon":"39.8","display_name":"Broken","address":{"city":"Broken"}},
  {"place_id":3,"lat":"38.7","lon":"-89.9","display_name":"Mecca, Illinois, United States",
   "address":{"village":"Mecca","state":"Illinois","country":"United States","country_code":"us"}}
])";

// The city search and the reverse geocoding over real HTTP on the Qt event loop, against a
// loopback server with recorded answers.
class GeocodingLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { AppLog::setSink(log); }
    // Clears the global sink, so the application log does not keep writing into this fixture's
    // sink after the test.
    void TearDown() override { AppLog::setSink(nullptr); }

    std::shared_ptr<NominatimClient> client(std::string baseUrl)
    {
        return std::make_shared<NominatimClient>(std::make_shared<QtHttpTransport>(), executor, std::move(baseUrl));
    }

    // Runs the event loop until the task has finished; a safety net stops a hang.
    template <class T>
    TaskHandle<T> run(Task<T> task)
    {
        auto handle = spawn(executor, std::move(task));
        // A second task awaits the first and quits the loop, so app.exec returns once the work is
        // done.
        spawn(executor, quitWhenDone(handle));
        // If the loop is still running after ten seconds, exit(1) ends it and the check below
        // fails.
        QTimer::singleShot(10'000, &app, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(app.exec(), 0) << "never finished";
        return handle;
    }

    template <class T>
    static Task<> quitWhenDone(TaskHandle<T> task)
    {
        // Errors are swallowed here so that a failed task still quits the loop instead of waiting
        // for the safety timer.
        try {
            co_await task;
        } catch (...) {
        }
        QCoreApplication::quit();
    }

    std::vector<LocationResult> search(std::string query, std::optional<std::string> countryCode = {})
    {
        return run(searchCities(client(server.baseUrl()), std::move(query), std::move(countryCode))).result();
    }

    int argc = 0;
    QCoreApplication app{argc, nullptr};
    QtExecutor executor;
    LoopbackHttpServer server;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
};

TEST_F(GeocodingLoopbackTest, SearchSendsTheQueryAsTypedAndReadsTheHits)
{
    server.script("GET", "/search", {200, {}, meccaAnswer, "application/json", false});
    // Space, ampersand, plus, equals and a non-ASCII letter all need percent-encoding in a query
    // value.
    const std::string query = "Mecca & Medina + São=1";
    const auto results = search(query, "SA");

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].label, "Mecca, Makkah Region, Saudi Arabia");
    // Country codes come back in upper case.
    EXPECT_EQ(results[0].countryCode, "SA");
    EXPECT_EQ(results[0].coordinates, (Coordinates{21.4224779, 39.8251832}));
    EXPECT_EQ(results[1].label, "Mecca, Illinois, United States");
    EXPECT_EQ(results[1].countryCode, "US");
    EXPECT_TRUE(log->entries().empty());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    // The query and the country code come first and last around the fixed parameters; the code is
    // sent in lower case and the non-ASCII letter is encoded from its UTF-8 bytes.
    EXPECT_EQ(request.target, "/search?q=Mecca%20%26%20Medina%20%2B%20S%C3%A3o%3D1&format=jsonv2&addressdetails=1"
                              "&limit=8&featuretype=city&countrycodes=sa");
    EXPECT_EQ(request.query.count("q"), 1u);
    // Decoded by the server, q appears once and equals the typed query, so nothing was lost in the
    // encoding.
    EXPECT_EQ(request.query.find("q")->second, query);
    EXPECT_EQ(request.header("user-agent"), "ZelmorPrayer/1.0 (prayer times app)");
}

TEST_F(GeocodingLoopbackTest, ErrorPageIsLoggedAndGivesNothing)
{
    server.script("GET", "/search", {500, {}, R"({"error":"Internal Server Error"})", "application/json", false});
    EXPECT_TRUE(search("Mecca").empty());
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].category, "location");
    // An rfind from position 0 checks that the message starts with the prefix.
    EXPECT_EQ(log->entries()[0].message.rfind("Nominatim search failed: ", 0), 0u);
}

TEST_F(GeocodingLoopbackTest, RefusedConnectionIsLoggedAndGivesNothing)
{
    int closedPort = 0;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const auto results =
        run(searchCities(client("http://127.0.0.1:" + std::to_string(closedPort)), "Mecca", std::nullopt)).result();
    EXPECT_TRUE(results.empty());
    // The refusal is logged once and gives no results.
    EXPECT_EQ(log->entries().size(), 1u);
}

TEST_F(GeocodingLoopbackTest, ReverseGeocodingNamesThePlaceAndItsZone)
{
    TemporaryFolder folder;
    // A one-line zone table mapping FR to Europe/Paris, so the place's zone is looked up through
    // it.
    std::ofstream(folder.path() / "zone1970.tab") << "FR,MC\t+4852+00220\tEurope/Paris\n";
    server.script("GET", "/reverse",
                  {200, {},
                   R"({"place_id":1,"lat":"48.8566","lon":"2.3522","display_name":"Paris, France",
                      "address":{"city":"Paris","state":"Île-de-France","country":"France","country_code":"fr"}})",
                   "application/json", false});
    CapturingLogSink placeLog;
    auto zones = std::make_shared<const PlaceTimeZones>(TimeZoneBoundaries::bundledFile(),
                                                        CountryZoneTable(folder.path() / "zone1970.tab"), placeLog);
    NominatimReverseGeocoder geocoder(client(server.baseUrl()), std::move(zones));

    const auto placemarks = run(geocoder.reverseGeocode(48.8566, 2.3522)).result();
    // City, state, upper-cased country code and time zone make up the placemark.
    EXPECT_EQ(placemarks, (std::vector<Placemark>{{"Paris", "Île-de-France", "FR", "Europe/Paris"}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The coordinates are sent as given, followed by the fixed parameters.
    EXPECT_EQ(requests[0].target, "/reverse?lat=48.8566&lon=2.3522&format=jsonv2&addressdetails=1");
    EXPECT_EQ(requests[0].header("user-agent"), "ZelmorPrayer/1.0 (prayer times app)");
}

}  // namespace
}  // namespace zelmor
