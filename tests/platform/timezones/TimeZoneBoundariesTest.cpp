/*
 * Tests TimeZoneBoundaries loaded from the bundled file. Named places near zone borders must get
 * their own zone, open sea gets an Etc/GMT zone from longitude alone, and out-of-range or NaN
 * positions throw. Points from the full-resolution source data must agree every time away from
 * borders and at least 97 percent of the time near them. The bundled table is loaded once and
 * shared by every test.
 */
#include "platform/timezones/TimeZoneBoundaries.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zelmor {
namespace {

const TimeZoneBoundaries& bundled()
{
    // The function-local static is loaded once, on first use. A failed load throws from that first
    // call.
    static const TimeZoneBoundaries boundaries = TimeZoneBoundaries::load(TimeZoneBoundaries::bundledFile());
    return boundaries;
}

struct Place {
    const char* name;
    double latitude;
    double longitude;
    const char* zone;
};

// Places where the nearest principal city of the country names the wrong zone, and places on
// either side of a zone border.
const Place borderPlaces[] = {
    {"Nashville", 36.1627, -86.7816, "America/Chicago"},
    {"Pensacola", 30.4213, -87.2169, "America/Chicago"},
    {"Amarillo", 35.2220, -101.8313, "America/Chicago"},
    {"Lubbock", 33.5779, -101.8552, "America/Chicago"},
    {"El Paso", 31.7619, -106.4850, "America/Denver"},
    {"Albuquerque", 35.0844, -106.6504, "America/Denver"},
    {"Kazan", 55.7887, 49.1221, "Europe/Moscow"},
    {"Grozny", 43.3178, 45.6949, "Europe/Moscow"},
    {"Indianapolis", 39.7684, -86.1581, "America/Indiana/Indianapolis"},
    {"Detroit", 42.3314, -83.0458, "America/Detroit"},
    {"Boise", 43.6150, -116.2023, "America/Boise"},
    {"Phoenix", 33.4484, -112.0740, "America/Phoenix"},
    {"Window Rock, Navajo Nation", 35.6807, -109.0526, "America/Denver"},
    {"Tuba City, Navajo Nation", 36.1350, -111.2399, "America/Denver"},
    {"Tijuana", 32.5149, -117.0382, "America/Tijuana"},
    {"Ciudad Juárez", 31.69, -106.42, "America/Ciudad_Juarez"},
    {"Coyhaique", -45.5752, -72.0662, "America/Coyhaique"},
    {"Punta Arenas", -53.1638, -70.9171, "America/Punta_Arenas"},
    {"Kaliningrad", 54.7104, 20.4522, "Europe/Kaliningrad"},
    {"Samara", 53.1959, 50.1002, "Europe/Samara"},
    {"Broken Hill", -31.9539, 141.4539, "Australia/Broken_Hill"},
    {"Lord Howe Island", -31.5553, 159.0821, "Australia/Lord_Howe"},
    {"Chatham Islands", -43.9535, -176.5597, "Pacific/Chatham"},
    {"Aqtobe side of the Qostanay border", 50.5, 62.45, "Asia/Aqtobe"},
    {"Qostanay side of the Aqtobe border", 50.5, 62.65, "Asia/Qostanay"},
    {"Qostanay side of the Almaty border", 50.5, 67.0, "Asia/Qostanay"},
    {"Almaty side of the Qostanay border", 50.5, 67.2, "Asia/Almaty"},
    {"Barra do Garças, Mato Grosso", -15.8900, -52.2570, "America/Cuiaba"},
    {"Aragarças across the river, Goiás", -15.8975, -52.2377, "America/Sao_Paulo"},
};

// Each Place in borderPlaces runs as a separate test, named by placeTestName.
class BorderPlaceTest : public ::testing::TestWithParam<Place> {};

TEST_P(BorderPlaceTest, GetsItsOwnZone)
{
    EXPECT_EQ(bundled().zoneAt(GetParam().latitude, GetParam().longitude), GetParam().zone) << GetParam().name;
}

// Test names from the place names, letters and digits only.
std::string placeTestName(const ::testing::TestParamInfo<Place>& info)
{
    // Test names may hold only letters, digits and underscores. Keeping alphanumerics turns
    // "Ciudad Juárez" into "CiudadJurez", since the bytes of á are not alphanumeric in the C
    // locale. The unsigned char cast keeps isalnum defined for those high bytes.
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Places, BorderPlaceTest, ::testing::ValuesIn(borderPlaces), placeTestName);

TEST(TimeZoneBoundariesTest, OpenSeaTakesTheNauticalZoneOfItsLongitude)
{
    // The North Pole case uses longitude 10, which is past 7.5, so it gives Etc/GMT-1 even though
    // every meridian meets there.
    const Place cases[] = {
        {"west of the date line", 10, 179.5, "Etc/GMT-12"},
        {"east of the date line", 10, -179.5, "Etc/GMT+12"},
        {"on the date line, east", 10, 180, "Etc/GMT-12"},
        {"on the date line, west", 10, -180, "Etc/GMT+12"},
        {"mid Atlantic", 0, -30, "Etc/GMT+2"},
        {"Indian Ocean", -40, 80, "Etc/GMT-5"},
        {"Gulf of Guinea", 0, 0, "Etc/GMT"},
        {"North Pole", 90, 10, "Etc/GMT-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundled().zoneAt(c.latitude, c.longitude), c.zone) << c.name;
}

// In Etc names the sign is inverted: Etc/GMT-3 is three hours ahead of UTC. The cases match
// longitude divided by 15, rounded half away from zero: 7.5 gives 0.5, which rounds to 1, and
// 172.4 gives 11.49, which rounds to 11. Both 180 and -180 stay at twelve hours.
TEST(TimeZoneBoundariesTest, NauticalZonesAreWholeHoursWithTheOppositeSign)
{
    const struct {
        double longitude;
        const char* zone;
    } cases[] = {
        {0, "Etc/GMT"},        {7.49, "Etc/GMT"},      {-7.49, "Etc/GMT"},     {7.5, "Etc/GMT-1"},
        {-7.5, "Etc/GMT+1"},   {45, "Etc/GMT-3"},      {-45, "Etc/GMT+3"},     {172.4, "Etc/GMT-11"},
        {172.6, "Etc/GMT-12"}, {180, "Etc/GMT-12"},    {-180, "Etc/GMT+12"},   {-172.6, "Etc/GMT+12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nauticalTimeZone(c.longitude), c.zone) << c.longitude;
    EXPECT_THROW(nauticalTimeZone(180.5), std::out_of_range);
}

TEST(TimeZoneBoundariesTest, RejectsPositionsOutOfRange)
{
    // Latitude above 90, longitude below -180 and a NaN latitude must each throw rather than find
    // a place.
    EXPECT_THROW(bundled().zoneAt(90.5, 0), std::out_of_range);
    EXPECT_THROW(bundled().zoneAt(0, -181), std::out_of_range);
    EXPECT_THROW(bundled().zoneAt(std::numeric_limits<double>::quiet_NaN(), 0), std::out_of_range);
}

// Points with the zones of the full-resolution source data (written by the generator).
TEST(TimeZoneBoundariesTest, AgreesWithTheSourceDataAwayFromBorders)
{
    // Each data line holds a latitude, a longitude, a distance word and a comma-separated list of
    // acceptable zones.
    std::ifstream fixture(ZELMOR_TIMEZONE_FIXTURE);
    ASSERT_TRUE(fixture) << ZELMOR_TIMEZONE_FIXTURE;
    int far = 0;
    int near = 0;
    int nearAgreeing = 0;
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        double latitude = 0;
        double longitude = 0;
        std::string distance;
        std::string zones;
        // ASSERT stops the test at the first malformed line instead of counting it.
        ASSERT_TRUE(fields >> latitude >> longitude >> distance >> zones) << line;
        const std::string zone(bundled().zoneAt(latitude, longitude));
        // Wrapping both in commas matches whole list items only, so ",Etc/GMT," is not found
        // inside ",Etc/GMT+1,".
        const bool agrees = ("," + zones + ",").find("," + zone + ",") != std::string::npos;
        // Any distance word other than "far" counts as near.
        if (distance == "far") {
            ++far;
            EXPECT_TRUE(agrees) << line << " gives " << zone;
        } else {
            ++near;
            nearAgreeing += agrees;
        }
    }
    // The minimum counts stop an empty or cut-short fixture from passing with nothing checked.
    EXPECT_GT(far, 2000);
    EXPECT_GT(near, 1000);
    // Within 1 km of a border the simplified borders (shifted by up to about 55 m) still agree
    // almost everywhere.
    EXPECT_GE(nearAgreeing, near * 97 / 100) << nearAgreeing << " of " << near << " near points agree";
    // Writes both counts into the test report, so the agreement rate can be followed between runs.
    RecordProperty("nearAgreeing", nearAgreeing);
    RecordProperty("near", near);
}

}  // namespace
}  // namespace zelmor
