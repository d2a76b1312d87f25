/*
 * Tests CountryZoneTable, which reads a zone1970.tab-style file and, for a country code and a
 * position, picks the zone whose listed coordinates are nearest among the lines naming that
 * country. The fixture writes a small table into a temporary folder. The cases cover lines shared
 * by several countries, lowercase codes, CR LF endings, southern coordinates and malformed lines,
 * which must contribute nothing. Other tests show that an unreadable path yields no zone rather
 * than an error, and check the installed system table when one exists.
 */
#include "platform/timezones/CountryZoneTable.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace zelmor {
namespace {

// A few lines in the format of the tz database's zone1970.tab, with a broken line or two.
constexpr const char* fixture =
    "# tzdb timezone descriptions\n"
    "#\n"
    "#country-\n"
    "#codes\tcoordinates\tTZ\tcomments\n"
    "AE,OM,RE,SC,TF\t+2518+05518\tAsia/Dubai\tCrozet\n"
    "FR,MC\t+4852+00220\tEurope/Paris\n"
    "SA,AQ,KW,YE\t+2438+04643\tAsia/Riyadh\tSyowa\n"
    "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
    "US\t+415100-0873900\tAmerica/Chicago\tCentral (most areas)\n"
    "US\t+394421-1045903\tAmerica/Denver\tMountain (most areas)\n"
    "US\t+340308-1181434\tAmerica/Los_Angeles\tPacific\n"
    "US\t+211825-1575130\tPacific/Honolulu\tHawaii\r\n"
    "BR\t-2332-04637\tAmerica/Sao_Paulo\tBrazil (southeast: GO, DF, MG, ES, RJ, SP, PR, SC, RS)\n"
    "BR\t-0343-03830\tAmerica/Fortaleza\tBrazil (northeast: MA, PI, CE, RN, PB)\n"
    "XX\tgarbage\tEurope/Nowhere\n"
    "XY\t+4852+00220\n"
    "XZ\t+9952+00220\tEurope/Offworld\n";

class CountryZoneTableTest : public ::testing::Test {
protected:
    CountryZoneTable table() const
    {
        const auto path = folder.path() / "zone1970.tab";
        // The temporary stream is flushed and closed at the end of this statement, before the
        // table reads the file.
        std::ofstream(path) << fixture;
        return CountryZoneTable(path);
    }

    TemporaryFolder folder;
};

TEST_F(CountryZoneTableTest, NearestPrincipalLocationAmongTheCountrysZones)
{
    const auto zones = table();
    // For example, Pittsburgh at longitude -80.0 lies nearer New York's -74.0 than Chicago's
    // -87.65. Recife at (-8.05, -34.88) lies nearer Fortaleza at (-3.72, -38.5) than Sao Paulo at
    // (-23.53, -46.62). The XX, XY and XZ lines have non-numeric coordinates, no zone column, and
    // latitude 99.
    const struct {
        const char* country;
        double latitude;
        double longitude;
        std::optional<std::string> zone;
    } cases[] = {
        {"FR", 43.2965, 5.3698, "Europe/Paris"},              // the only zone of the country
        {"mc", 43.7384, 7.4246, "Europe/Paris"},              // any case, and a second country of a line
        {"OM", 23.5880, 58.3829, "Asia/Dubai"},
        {"SA", 21.4225, 39.8262, "Asia/Riyadh"},
        {"US", 40.4406, -79.9959, "America/New_York"},        // Pittsburgh
        {"US", 35.1495, -90.0490, "America/Chicago"},         // Memphis
        {"US", 47.6062, -122.3321, "America/Los_Angeles"},    // Seattle
        {"US", 19.8968, -155.5828, "Pacific/Honolulu"},       // line ending in CR LF
        {"BR", -8.0476, -34.8770, "America/Fortaleza"},       // Recife, southern hemisphere
        {"BR", -22.9068, -43.1729, "America/Sao_Paulo"},
        {"DE", 52.52, 13.405, std::nullopt},                  // not in the table
        {"", 0, 0, std::nullopt},
        {"XX", 0, 0, std::nullopt},                            // broken lines are skipped
        {"XY", 0, 0, std::nullopt},
        {"XZ", 0, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zones.nearestZone(c.country, c.latitude, c.longitude), c.zone) << c.country << " " << c.latitude;
}

TEST_F(CountryZoneTableTest, AMissingFileAFolderOrAFifoGivesNoZones)
{
    // With no writer, opening a FIFO for reading blocks, so the fifo case only finishes if the
    // table declines to read it.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.tab").c_str(), 0600), 0);
    // The empty name leaves the folder path itself, a directory.
    for (const char* name : {"absent.tab", "", "fifo.tab"}) {
        const CountryZoneTable zones(folder.path() / name);
        EXPECT_EQ(zones.nearestZone("FR", 48.85, 2.35), std::nullopt) << name;
    }
}

TEST(SystemCountryZoneTable, KnowsTheUsualZones)
{
    if (!std::filesystem::exists(CountryZoneTable::systemTablePath))
        GTEST_SKIP() << "no tz database on this system";
    const CountryZoneTable zones;
    EXPECT_EQ(zones.nearestZone("FR", 48.8566, 2.3522), "Europe/Paris");
    EXPECT_EQ(zones.nearestZone("SA", 24.4686, 39.6142), "Asia/Riyadh");
    EXPECT_EQ(zones.nearestZone("AU", -31.9523, 115.8613), "Australia/Perth");
}

}  // namespace
}  // namespace zelmor
