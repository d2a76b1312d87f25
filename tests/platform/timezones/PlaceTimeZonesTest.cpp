/*
 * Tests PlaceTimeZones, which combines the bundled boundary file with a country table and reports
 * problems to a log sink. With usable boundaries a position alone is enough: Nashville gets
 * Chicago, where the country table's single US line would give New York. When the boundary file is
 * damaged, missing or a folder, answers come from the country table, which needs a country, and
 * one error line in category "location" is logged.
 */
#include "platform/timezones/PlaceTimeZones.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zelmor {
namespace {

class PlaceTimeZonesTest : public ::testing::Test {
protected:
    // A single-line table makes the fallback recognisable, because any US position then gives
    // America/New_York.
    PlaceTimeZonesTest() { std::ofstream(folder.path() / "zone1970.tab") << "US\t+404251-0740023\tAmerica/New_York\n"; }

    PlaceTimeZones zones(const std::filesystem::path& boundaryFile)
    {
        return PlaceTimeZones(boundaryFile, CountryZoneTable(folder.path() / "zone1970.tab"), log);
    }

    // A copy of the kept boundary file with `edit` applied to its bytes.
    std::filesystem::path damagedCopy(const std::function<void(std::string&)>& edit)
    {
        std::ifstream in(TimeZoneBoundaries::bundledFile(), std::ios::binary);
        // Reads the whole file in binary so the edits act on raw bytes.
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        edit(bytes);
        const auto path = folder.path() / "damaged.bin";
        // Every damage reuses the same path, so the copy is written over each time.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    TemporaryFolder folder;
    CapturingLogSink log;
};

TEST_F(PlaceTimeZonesTest, BoundariesAnswerWithoutACountry)
{
    const auto placeZones = zones(TimeZoneBoundaries::bundledFile());
    EXPECT_EQ(placeZones.zoneAt("US", 36.1627, -86.7816), "America/Chicago");
    EXPECT_EQ(placeZones.zoneAt(std::nullopt, 36.1627, -86.7816), "America/Chicago");
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(PlaceTimeZonesTest, UnusableBoundaryFileLeavesTheCountryTableWithALogLine)
{
    // The flipped-bit case changes only a middle byte, so it passes only if loading notices a
    // change inside the content, not just in the file's shape.
    const struct {
        const char* name;
        std::function<void(std::string&)> edit;
    } damages[] = {
        {"truncated", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
        {"a flipped bit", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x10; }},
        {"another format", [](std::string& bytes) { bytes[0] = 'X'; }},
        {"another version", [](std::string& bytes) { bytes[8] = 2; }},
        {"empty", [](std::string& bytes) { bytes.clear(); }},
    };
    // A path with nothing there, and the folder itself.
    std::vector<std::filesystem::path> files{folder.path() / "absent.bin", folder.path()};
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        log.clear();
        const auto placeZones = zones(damagedCopy(damage.edit));
        EXPECT_EQ(placeZones.zoneAt("US", 36.1627, -86.7816), "America/New_York");
        // Without a country the fallback has nothing to look up.
        EXPECT_EQ(placeZones.zoneAt(std::nullopt, 36.1627, -86.7816), std::nullopt);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::error);
        EXPECT_EQ(log.entries()[0].category, "location");
        EXPECT_NE(log.entries()[0].message.find("country table"), std::string::npos) << log.entries()[0].message;
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        log.clear();
        EXPECT_EQ(zones(file).zoneAt("US", 36.1627, -86.7816), "America/New_York");
        // Only the count is checked here, not the level or the text.
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

}  // namespace
}  // namespace zelmor
