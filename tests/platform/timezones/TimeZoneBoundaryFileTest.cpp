/*
 * Builds a small boundary file byte by byte, writes it to a temporary folder and checks how
 * TimeZoneBoundaries::load and zoneAt treat it. BoundaryFile keeps the file's parts as plain
 * fields. A test can change one field, and bytes() then lays out the header, the zone names, the
 * node table, the leaf offsets and the leaf words again, with a fresh checksum. The fixture's load
 * writes those bytes to one path and loads from it. The tests cover lookups through the tree,
 * refusal of bad indexes and damaged files, and data that stays usable after its file is gone.
 */
#include "platform/timezones/TimeZoneBoundaries.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zelmor {
namespace {

using Words = std::vector<std::uint16_t>;

// Each child entry keeps its kind in the top two bits and an index in the low 30. Sea is kind 0
// with index 0, and zone(1) is 0x40000001, written as the bytes 01 00 00 40.
constexpr std::uint32_t sea = 0;
constexpr std::uint32_t zone(std::uint32_t index) { return 1u << 30 | index; }
constexpr std::uint32_t node(std::uint32_t index) { return 2u << 30 | index; }
constexpr std::uint32_t leaf(std::uint32_t index) { return 3u << 30 | index; }

// A small boundary file written field by field as the generator writes it: root cell 0 to 16
// degrees east and north, gap tolerance 0.1 degrees.
struct BoundaryFile {
    std::vector<std::string> zones{"Zone/A", "Zone/B"};
    // With root 0..16, node 0 splits the root at 8 degrees. Node 1 sits in the south-east cell
    // (north 0..8, east 8..16) and splits it again at 4 and 12, so its south-west child, leaf(1),
    // covers north 0..4 and east 8..12.
    std::vector<std::array<std::uint32_t, 4>> nodes{
        {zone(0), leaf(0), sea, node(1)},  // north-east, north-west, south-west, south-east
        {zone(1), sea, leaf(1), sea},
    };
    // A leaf reads as a polygon count, then for each polygon a zone index and a ring count, then
    // for each ring a vertex count and that many coordinate pairs scaled 0..65535 across the
    // leaf's cell. The damage cases below rely on these word positions. Leaf 0 is 1 + 1 + 2 + (1 +
    // 8) + (1 + 8) = 21 words.
    std::vector<Words> leaves{
        // A square 2 to 6 degrees across the cell with a square hole in its middle.
        {1, 1, 2, 4, 16384, 16384, 49151, 16384, 49151, 49151, 16384, 49151, 4, 28000, 28000, 37000, 28000, 37000,
         37000, 28000, 37000},
        // The cell's south-western half.
        {1, 0, 1, 3, 0, 0, 65535, 0, 0, 65535},
    };
    std::array<double, 4> root{0, 0, 16, 16};
    std::uint32_t version = 1;

    // The body holds the names, each node as four little-endian 32-bit children, one byte offset
    // per leaf plus a final total (0, 42, 62 here), then every leaf's words. The header holds the
    // 8-byte tag and six 32-bit fields (32 bytes so far), then four root doubles and the 0.1
    // tolerance (72), then the body's checksum (80). RandomDamageIsRefusedOrHarmless depends on
    // these offsets.
    std::string bytes() const
    {
        std::string names;
        for (const auto& name : zones)
            names += char(name.size()) + name;
        std::string body = names;
        for (const auto& children : nodes)
            for (const std::uint32_t child : children)
                append(body, child);
        std::uint32_t leafBytes = 0;
        for (const auto& words : leaves) {
            // The offset is written before this leaf's size is added, so each entry is where its
            // leaf starts: 0 for leaf 0, and 42 for leaf 1 after 21 two-byte words.
            append(body, leafBytes);
            leafBytes += std::uint32_t(2 * words.size());
        }
        // The closing total (62) marks the end of the last leaf, so each leaf's length is the
        // difference of two neighbouring entries.
        append(body, leafBytes);
        for (const auto& words : leaves)
            for (const std::uint16_t word : words)
                append(body, word);

        std::string header = "ZTZBOUND";
        // Counts and sizes are taken from the fields as they stand, so a damaged field still gives
        // a header that agrees with its body.
        for (const std::size_t value : {std::size_t(version), zones.size(), names.size(), nodes.size(), leaves.size(),
                                        std::size_t(leafBytes)})
            append(header, std::uint32_t(value));
        for (const double value : root)
            append(header, std::bit_cast<std::uint64_t>(value));
        append(header, std::bit_cast<std::uint64_t>(0.1));
        // The checksum covers only the body that follows the header.
        append(header, checksum(body));
        return header + body;
    }

    // Writes the value low byte first: appending std::uint16_t(0x1234) adds 0x34 and then 0x12.
    template <typename Unsigned>
    static void append(std::string& bytes, Unsigned value)
    {
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
            bytes += char(value >> (8 * i) & 0xff);
    }

    // This is the 64-bit FNV-1a hash. Each byte is XORed in, then the hash is multiplied by the
    // FNV prime, wrapping modulo 2^64. An empty body gives the starting value unchanged.
    static std::uint64_t checksum(std::string_view body)
    {
        std::uint64_t hash = 0xcbf29ce484222325u;
        for (const char c : body)
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
        return hash;
    }
};

class TimeZoneBoundaryFileTest : public ::testing::Test {
protected:
    // The ofstream is a temporary destroyed at the end of its statement, so the bytes are flushed
    // and the file closed before load opens it. Each call replaces the same file.
    TimeZoneBoundaries load(const std::string& bytes)
    {
        const auto path = folder.path() / "boundaries.bin";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return TimeZoneBoundaries::load(path);
    }

    TemporaryFolder folder;
};

TEST_F(TimeZoneBoundaryFileTest, CellsPolygonsHolesAndSlivers)
{
    const auto boundaries = load(BoundaryFile().bytes());
    // Leaf 0 lies in the north-west cell (north 8..16, east 0..8), so its square spans east 2..6
    // and its hole about 3.4..4.5. At 1.95 east a point is 0.05 off the square, inside the 0.1
    // tolerance, while 1.5 east is 0.5 off. Where no zone covers a point, the expected names go by
    // longitude: Etc/GMT at 1.5 and 4 east, Etc/GMT-1 at 10 and 11 east.
    const struct {
        const char* name;
        double latitude;
        double longitude;
        const char* zone;
    } cases[] = {
        {"cell of one zone", 12, 12, "Zone/A"},
        {"north of the data, taken at its edge", 40, 12, "Zone/A"},
        {"inside the square", 10.5, 2.5, "Zone/B"},
        {"in the square's hole", 12, 4, "Etc/GMT"},
        {"a sliver off the square", 12, 1.95, "Zone/B"},
        {"beyond the gap tolerance", 12, 1.5, "Etc/GMT"},
        {"sea cell", 4, 4, "Etc/GMT"},
        {"cell of the inner node", 6, 14, "Zone/B"},
        {"sea cell of the inner node", 6, 10, "Etc/GMT-1"},
        {"inside the half", 1, 9, "Zone/A"},
        {"outside the half", 3, 11, "Etc/GMT-1"},
    };
    // In leaf 1's cell, the point (1, 9) lies a quarter of the way across on both axes, where the
    // scaled coordinates sum to less than 65535, so it is inside the triangle. The point (3, 11)
    // lies three quarters across, so it is outside.
    for (const auto& c : cases)
        EXPECT_EQ(boundaries.zoneAt(c.latitude, c.longitude), c.zone) << c.name;
    EXPECT_EQ(boundaries.zones(), (std::vector<std::string>{"Zone/A", "Zone/B"}));
}

TEST_F(TimeZoneBoundaryFileTest, IndexesThatLeadAstrayAreRejectedDespiteAGoodChecksum)
{
    // node(2), zone(2) and leaf(2) point past the two nodes, zones and leaves. The value 5 keeps
    // the sea kind but has a non-zero index. Leaf 1 has three vertices, so a count of 4 needs 8
    // words after word 4, where only 6 remain.
    const struct {
        const char* name;
        std::function<void(BoundaryFile&)> damage;
    } cases[] = {
        {"a node that leads back to itself", [](BoundaryFile& file) { file.nodes[1][0] = node(1); }},
        {"a node that leads nowhere", [](BoundaryFile& file) { file.nodes[0][3] = node(2); }},
        {"an unknown zone in a node", [](BoundaryFile& file) { file.nodes[0][0] = zone(2); }},
        {"an unknown leaf", [](BoundaryFile& file) { file.nodes[0][1] = leaf(2); }},
        {"sea with a value", [](BoundaryFile& file) { file.nodes[0][2] = 5; }},
        {"an unknown zone in a leaf", [](BoundaryFile& file) { file.leaves[1][1] = 2; }},
        {"a ring of two vertices", [](BoundaryFile& file) { file.leaves[1][3] = 2; }},
        {"a ring longer than its leaf", [](BoundaryFile& file) { file.leaves[1][3] = 4; }},
        {"a leaf with trailing words", [](BoundaryFile& file) { file.leaves[1].push_back(0); }},
        {"a leaf without polygons", [](BoundaryFile& file) { file.leaves[1] = {0}; }},
        {"no nodes", [](BoundaryFile& file) { file.nodes.clear(); }},
        {"a root cell turned inside out", [](BoundaryFile& file) { file.root = {16, 0, 0, 16}; }},
        {"another version", [](BoundaryFile& file) { file.version = 2; }},
    };
    // Each case damages one field of a fresh file, and bytes() recomputes the counts and the
    // checksum, so only the loader's checks of indexes and structure can refuse it.
    for (const auto& c : cases) {
        BoundaryFile file;
        c.damage(file);
        EXPECT_THROW(load(file.bytes()), TimeZoneBoundaryDataError) << c.name;
    }
}

// The data is read in place from the mapped file: a copy shares it and outlives the original, and
// removing the file (as an update of the installed data would) changes nothing for a loaded one.
TEST_F(TimeZoneBoundaryFileTest, LoadedDataOutlivesItsFileAndItsFirstCopy)
{
    // Held in an optional so that the first object can be destroyed before the copy is used.
    std::optional<TimeZoneBoundaries> first = load(BoundaryFile().bytes());
    // The file is removed before any lookup, so the lookups below read only what load kept.
    std::filesystem::remove(folder.path() / "boundaries.bin");
    const TimeZoneBoundaries copy = *first;
    first.reset();
    EXPECT_EQ(copy.zoneAt(10.5, 2.5), "Zone/B");
    EXPECT_EQ(copy.zoneAt(6, 14), "Zone/B");
    EXPECT_EQ(copy.zones(), (std::vector<std::string>{"Zone/A", "Zone/B"}));
}

TEST_F(TimeZoneBoundaryFileTest, AnEmptyFileAFolderAFifoAndNoFileAreRefused)
{
    // load("") writes an empty file to the usual path. The calls below pass a folder, a missing
    // path and a fifo straight to TimeZoneBoundaries::load.
    EXPECT_THROW(load(""), TimeZoneBoundaryDataError);
    EXPECT_THROW(TimeZoneBoundaries::load(folder.path()), TimeZoneBoundaryDataError);
    EXPECT_THROW(TimeZoneBoundaries::load(folder.path() / "missing.bin"), TimeZoneBoundaryDataError);
    // Refused at once: opening it to read would wait for a writer.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.bin").c_str(), 0600), 0);
    EXPECT_THROW(TimeZoneBoundaries::load(folder.path() / "fifo.bin"), TimeZoneBoundaryDataError);
}

// Whatever a damaged file holds, loading either refuses it or gives lookups that stay inside it
// (the sanitizer build checks every read).
TEST_F(TimeZoneBoundaryFileTest, RandomDamageIsRefusedOrHarmless)
{
    const std::string good = BoundaryFile().bytes();
    // A fixed seed produces the same 1000 damaged files on every run.
    std::mt19937 random(7);
    const int rounds = 1000;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes = good;
        const int changes = 1 + round % 3;
        for (int i = 0; i < changes; ++i)
            bytes[8 + random() % (bytes.size() - 8)] = char(random());
        // Every seventh round also drops up to four bytes from the end.
        bytes.resize(bytes.size() - (round % 7 == 0 ? random() % 5 : 0));
        // The checksum is recomputed over the damaged body (everything from byte 80) and written
        // back at 72, so the damage reaches the structural checks instead of failing the checksum.
        // The loop stops where a shortened file ends.
        const std::string body = bytes.substr(std::min<std::size_t>(80, bytes.size()));
        const std::uint64_t checksum = BoundaryFile::checksum(body);
        for (std::size_t i = 0; i < 8 && 72 + i < bytes.size(); ++i)
            bytes[72 + i] = char(checksum >> (8 * i) & 0xff);
        try {
            const auto boundaries = load(bytes);
            // A grid of 17 by 17 points from -2 to 18 degrees covers the root cell and a margin
            // around it, and every point must get some zone name.
            for (double latitude = -2; latitude <= 18; latitude += 1.25)
                for (double longitude = -2; longitude <= 18; longitude += 1.25)
                    EXPECT_FALSE(boundaries.zoneAt(latitude, longitude).empty());
        } catch (const TimeZoneBoundaryDataError&) {
            ++refused;
        }
    }
    // Some rounds must be refused and some loaded, so both outcomes are exercised.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, rounds);
}

}  // namespace
}  // namespace zelmor
