/*
 * Loads a binary quadtree of time-zone polygons, validates every section of it once, and then
 * answers zoneAt lookups without further bounds checks. parse reads the header, checks the file
 * size and checksum, reads the names, nodes, leaf offsets and leaf words in file order, and then
 * checks the nodes and every leaf. zoneAt halves the root cell down the nodes until it reaches
 * sea, a whole zone or a leaf. A leaf is resolved by leafZone through point-in-polygon tests with
 * a nearest-edge fallback. Positions at sea, or outside every polygon and its tolerance, get a
 * nautical Etc zone from their longitude.
 */
#include "platform/TimeZoneBoundaries.h"

#include "platform/DataFiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <span>

namespace zelmor {

namespace {

// ---------------------------------------------------------------------------------------------
// The file: a header of 80 bytes, then the zone names, the nodes, the leaf offsets and the leaves
// (little-endian throughout; tools/timezone-boundaries/README.md describes every field).

constexpr std::string_view fileMagic = "ZTZBOUND";
constexpr std::uint32_t fileVersion = 1;
// Magic 8 bytes, version 4, five counts 20, root 32, gap tolerance 8 and checksum 8 add up to 80.
constexpr std::size_t headerSize = 80;
// Leaf coordinates are 16-bit steps from 0 to 65535 across their cell.
constexpr double quantizationSteps = 65535;

// A node's child: the top two bits say what the rest is.
enum class EntryKind : std::uint32_t { sea = 0, zone = 1, node = 2, leaf = 3 };
EntryKind kindOf(std::uint32_t entry) { return EntryKind(entry >> 30); }
// The low 30 bits hold the index, so 0x80000005 is node 5.
std::uint32_t valueOf(std::uint32_t entry) { return entry & 0x3fffffffu; }

[[noreturn]] void fail(const std::string& reason) { throw TimeZoneBoundaryDataError(reason); }

class ByteReader {
public:
    explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::span<const unsigned char> take(std::size_t count)
    {
        // Comparing with what remains, instead of adding to the position, cannot overflow on a
        // huge count.
        if (count > bytes_.size() - position_)
            fail("the file ends early");
        const auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    template <typename Unsigned>
    Unsigned next()
    {
        Unsigned value = 0;
        const auto bytes = take(sizeof(Unsigned));
        // The bytes combine from last to first, which is little-endian: 01 02 becomes 0x0201.
        for (std::size_t i = sizeof(Unsigned); i-- > 0;)
            value = Unsigned((value << 8) | bytes[i]);
        return value;
    }

    double nextDouble() { return std::bit_cast<double>(next<std::uint64_t>()); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

std::vector<unsigned char> readFile(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    std::ifstream stream(file, std::ios::binary);
    if (error || !stream)
        fail("cannot open the file");
    std::vector<unsigned char> bytes(size);
    // The peek catches a file that grew after its size was taken.
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)) || stream.peek() != EOF)
        fail("cannot read the file");
    return bytes;
}

// FNV-1a over every byte: xor each byte in, then multiply.
std::uint64_t fnv1a64(std::span<const unsigned char> bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3u;
    return hash;
}

// A leaf is: polygon count, then per polygon its zone, its ring count and per ring the vertex
// count followed by x, y pairs. The whole of the leaf's words must be exactly that.
void checkLeaf(std::span<const std::uint16_t> words, std::size_t zoneCount)
{
    // Only here are leaf words read with bounds checks; leafZone later walks the same words
    // unchecked and relies on this structure.
    std::size_t at = 0;
    const auto next = [&]() -> std::uint32_t {
        if (at >= words.size())
            fail("a leaf is cut short");
        return words[at++];
    };
    const std::uint32_t polygons = next();
    if (polygons == 0)
        fail("a leaf holds no polygon");
    for (std::uint32_t polygon = 0; polygon < polygons; ++polygon) {
        if (next() >= zoneCount)
            fail("a polygon names no zone");
        const std::uint32_t rings = next();
        if (rings == 0)
            fail("a polygon has no ring");
        for (std::uint32_t ring = 0; ring < rings; ++ring) {
            const std::size_t vertices = next();
            // The subtraction cannot wrap, because at never passes the end; a ring needs at least
            // three vertices.
            if (vertices < 3 || 2 * vertices > words.size() - at)
                fail("a malformed ring");
            at += 2 * vertices;
        }
    }
    if (at != words.size())
        fail("a leaf has trailing data");
}

struct FileHeader {
    std::uint64_t zoneCount = 0;
    std::uint64_t nameBytes = 0;
    std::uint64_t nodeCount = 0;
    std::uint64_t leafCount = 0;
    std::uint64_t leafBytes = 0;
    std::array<double, 4> root{};  // west, south, east, north
    double gapTolerance = 0;
    std::uint64_t checksum = 0;
};

// The header, checked against itself and against the size of the file.
FileHeader readHeader(std::span<const unsigned char> bytes)
{
    ByteReader reader(bytes);
    // A file shorter than the magic is reported as a foreign file, not as one that ends early.
    const auto magic = reader.take(std::min(bytes.size(), fileMagic.size()));
    if (!std::ranges::equal(magic, fileMagic, {}, {}, [](char c) { return static_cast<unsigned char>(c); }))
        fail("not a time-zone boundary file");
    if (reader.next<std::uint32_t>() != fileVersion)
        fail("a time-zone boundary file of another version");
    FileHeader header;
    for (std::uint64_t* count :
         {&header.zoneCount, &header.nameBytes, &header.nodeCount, &header.leafCount, &header.leafBytes})
        *count = reader.next<std::uint32_t>();
    for (double& bound : header.root)
        bound = reader.nextDouble();
    header.gapTolerance = reader.nextDouble();
    header.checksum = reader.next<std::uint64_t>();

    const auto [west, south, east, north] = header.root;
    // Every section length is pinned here: nodes take 16 bytes each and leaf offsets 4 bytes each,
    // with one extra offset. The counts are 32-bit values in 64-bit fields, so the sum cannot
    // overflow.
    if (headerSize + header.nameBytes + 16 * header.nodeCount + 4 * (header.leafCount + 1) + header.leafBytes !=
        bytes.size())
        fail("the file has the wrong size");
    // The negated comparisons also reject NaN bounds and a NaN tolerance.
    if (!(west >= -180 && west < east && east <= 180 && south >= -90 && south < north && north <= 90) ||
        !(header.gapTolerance >= 0 && header.gapTolerance < 1) || header.nodeCount == 0 || header.leafBytes % 2 != 0)
        fail("unusable header");
    return header;
}

std::vector<std::string> readZoneNames(std::span<const unsigned char> bytes, std::uint64_t count)
{
    ByteReader reader(bytes);
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each name is a length byte followed by that many bytes, so a name has 1 to 255 bytes.
        const auto name = reader.take(reader.next<std::uint8_t>());
        if (name.empty())
            fail("an empty zone name");
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

std::vector<std::array<std::uint32_t, 4>> readNodes(ByteReader& reader, std::uint64_t count)
{
    std::vector<std::array<std::uint32_t, 4>> nodes(count);
    for (auto& node : nodes)
        for (auto& child : node)
            child = reader.next<std::uint32_t>();
    return nodes;
}

// Byte offsets in the file, word offsets in memory.
std::vector<std::uint32_t> readLeafStarts(ByteReader& reader, std::uint64_t leafCount, std::uint64_t leafBytes)
{
    std::vector<std::uint32_t> starts;
    // There are leafCount + 1 offsets, starting at 0, non-decreasing and ending at leafBytes.
    // Leaves of 10 and 6 bytes give 0, 10, 16, stored as words 0, 5, 8.
    for (std::uint64_t i = 0; i <= leafCount; ++i) {
        const std::uint32_t offset = reader.next<std::uint32_t>();
        if (offset % 2 != 0 || (i == 0 && offset != 0) || (i > 0 && offset / 2 < starts.back()) ||
            (i == leafCount && offset != leafBytes))
            fail("misplaced leaves");
        starts.push_back(offset / 2);
    }
    return starts;
}

std::vector<std::uint16_t> readWords(std::span<const unsigned char> bytes)
{
    std::vector<std::uint16_t> words(bytes.size() / 2);
    // Two bytes per word, low byte first.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

// Children always come after their parent, so every descent ends.
void checkNodes(const std::vector<std::array<std::uint32_t, 4>>& nodes, std::uint64_t zoneCount,
                std::uint64_t leafCount)
{
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        for (const std::uint32_t entry : nodes[index]) {
            const std::uint32_t value = valueOf(entry);
            // A node child must point to a higher index, so no descent can loop, and a sea child
            // must carry 0.
            const bool valid = (kindOf(entry) == EntryKind::sea && value == 0) ||
                               (kindOf(entry) == EntryKind::zone && value < zoneCount) ||
                               (kindOf(entry) == EntryKind::node && value > index && value < nodes.size()) ||
                               (kindOf(entry) == EntryKind::leaf && value < leafCount);
            if (!valid)
                fail("a broken node");
        }
    }
}

// Squared distance from the origin to the segment a-b.
double segmentDistanceSquared(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    // t places the origin's projection on the segment, clamped to its ends; a segment of length
    // zero measures from a.
    const double t = lengthSquared > 0 ? std::clamp(-(ax * dx + ay * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    const double x = ax + t * dx;
    const double y = ay + t * dy;
    return x * x + y * y;
}

// Index hours + 12 runs from UTC-12 to UTC+12; the Etc names carry the opposite sign, so
// "Etc/GMT+12" is UTC-12.
constexpr std::array<std::string_view, 25> nauticalZones = {
    "Etc/GMT+12", "Etc/GMT+11", "Etc/GMT+10", "Etc/GMT+9", "Etc/GMT+8", "Etc/GMT+7", "Etc/GMT+6",
    "Etc/GMT+5",  "Etc/GMT+4",  "Etc/GMT+3",  "Etc/GMT+2", "Etc/GMT+1", "Etc/GMT",   "Etc/GMT-1",
    "Etc/GMT-2",  "Etc/GMT-3",  "Etc/GMT-4",  "Etc/GMT-5", "Etc/GMT-6", "Etc/GMT-7", "Etc/GMT-8",
    "Etc/GMT-9",  "Etc/GMT-10", "Etc/GMT-11", "Etc/GMT-12",
};

}  // namespace

std::string_view nauticalTimeZone(double longitude)
{
    // The negated test also rejects NaN.
    if (!(std::abs(longitude) <= 180))
        throw std::out_of_range("longitude out of range");
    // Halves round away from zero, so 180 degrees east is UTC+12 and 180 west UTC-12.
    const auto hours = static_cast<int>(std::round(longitude / 15));
    // Longitude -100 gives -6.67, which rounds to -7, index 5, "Etc/GMT+7".
    return nauticalZones[static_cast<std::size_t>(hours + 12)];
}

std::filesystem::path TimeZoneBoundaries::bundledFile()
{
    return findDataFile("timezone-boundaries/timezone-boundaries.bin");
}

TimeZoneBoundaries TimeZoneBoundaries::load(const std::filesystem::path& file)
{
    try {
        return parse(readFile(file));
    } catch (const TimeZoneBoundaryDataError& error) {
        // The path is prefixed to the reason, and fail throws again.
        fail(file.string() + ": " + error.what());
    }
}

TimeZoneBoundaries TimeZoneBoundaries::parse(std::span<const unsigned char> bytes)
{
    // The size check in readHeader comes before anything else reads the sections, and the checksum
    // covers everything after the 80 header bytes.
    const FileHeader header = readHeader(bytes);
    const auto body = bytes.subspan(headerSize);
    if (fnv1a64(body) != header.checksum)
        fail("damaged (checksum mismatch)");
    ByteReader reader(body);
    TimeZoneBoundaries boundaries;
    boundaries.root_ = {header.root[0], header.root[1], header.root[2], header.root[3]};
    boundaries.gapTolerance_ = header.gapTolerance;
    boundaries.zoneNames_ = readZoneNames(reader.take(header.nameBytes), header.zoneCount);
    boundaries.nodes_ = readNodes(reader, header.nodeCount);
    boundaries.leafStarts_ = readLeafStarts(reader, header.leafCount, header.leafBytes);
    boundaries.leafWords_ = readWords(reader.take(header.leafBytes));
    // Nodes and leaves are checked after everything is read, because their indices refer to counts
    // from other sections.
    checkNodes(boundaries.nodes_, header.zoneCount, header.leafCount);
    const std::span<const std::uint16_t> words(boundaries.leafWords_);
    for (std::size_t leaf = 0; leaf < header.leafCount; ++leaf) {
        const std::uint32_t start = boundaries.leafStarts_[leaf];
        checkLeaf(words.subspan(start, boundaries.leafStarts_[leaf + 1] - start), header.zoneCount);
    }
    return boundaries;
}

std::string_view TimeZoneBoundaries::zoneAt(double latitude, double longitude) const
{
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        throw std::out_of_range("coordinates out of range");
    // A position outside the root is clamped to its edge cells. The sea fallback still uses the
    // unclamped longitude.
    const double y = std::clamp(latitude, root_.south, root_.north);
    const double x = std::clamp(longitude, root_.west, root_.east);
    Cell cell = root_;
    std::uint32_t node = 0;
    while (true) {
        // The halving must match the generator's to the bit: cells meet at these midpoints.
        const double middleLatitude = (cell.north + cell.south) / 2;
        const double middleLongitude = (cell.east + cell.west) / 2;
        // A point exactly on a midpoint belongs to the north or east half.
        const bool north = y >= middleLatitude;
        const bool east = x >= middleLongitude;
        (north ? cell.south : cell.north) = middleLatitude;
        (east ? cell.west : cell.east) = middleLongitude;
        // Quadrants are numbered 0 north-east, 1 north-west, 2 south-west and 3 south-east.
        const std::size_t quadrant = north ? (east ? 0 : 1) : (east ? 3 : 2);
        const std::uint32_t entry = nodes_[node][quadrant];
        switch (kindOf(entry)) {
        case EntryKind::sea:
            return nauticalTimeZone(longitude);
        case EntryKind::zone:
            return zoneNames_[valueOf(entry)];
        case EntryKind::node:
            node = valueOf(entry);
            continue;
        case EntryKind::leaf:
            // cell has already been halved here, so it is exactly the leaf's own cell.
            if (const auto zone = leafZone(valueOf(entry), cell, y, x); !zone.empty())
                return zone;
            return nauticalTimeZone(longitude);
        }
    }
}

// The first polygon that contains the position (crossing count, even-odd), else the one with the
// nearest edge within the gap tolerance; empty at sea.
std::string_view TimeZoneBoundaries::leafZone(std::uint32_t leaf, const Cell& cell, double latitude,
                                              double longitude) const
{
    const std::uint16_t* word = leafWords_.data() + leafStarts_[leaf];
    // The position in 16-bit steps within the cell, from the clamped coordinates.
    const double x = (longitude - cell.west) / (cell.east - cell.west) * quantizationSteps;
    const double y = (latitude - cell.south) / (cell.north - cell.south) * quantizationSteps;
    // Degrees per step, with longitude shrunk to its length at this latitude.
    const double scaleX = (cell.east - cell.west) / quantizationSteps * std::cos(latitude * std::numbers::pi / 180);
    const double scaleY = (cell.north - cell.south) / quantizationSteps;

    // Starting at the squared tolerance keeps only edges within the tolerance; a tolerance of 0
    // matches only an edge that passes through the point, and with "<=" a later edge at an equal
    // distance wins.
    double nearestSquared = gapTolerance_ * gapTolerance_;
    std::string_view nearestZone;
    const std::uint16_t polygons = *word++;
    for (std::uint16_t polygon = 0; polygon < polygons; ++polygon) {
        const std::string_view zone = zoneNames_[*word++];
        const std::uint16_t rings = *word++;
        bool inside = false;
        for (std::uint16_t ring = 0; ring < rings; ++ring) {
            const std::uint16_t vertices = *word++;
            const std::uint16_t* points = word;
            word += 2 * vertices;
            // j starts at the last vertex, so the edge from the last vertex back to the first
            // closes the ring.
            for (std::size_t i = 0, j = vertices - 1u; i < vertices; j = i++) {
                const double ax = points[2 * j], ay = points[2 * j + 1];
                const double bx = points[2 * i], by = points[2 * i + 1];
                // The crossing test divides only when ay and by lie on opposite sides of y, so by
                // - ay is never zero. All rings of a polygon toggle the same flag, so a point
                // inside a hole counts as outside.
                if ((ay > y) != (by > y) && x < ax + (y - ay) * (bx - ax) / (by - ay))
                    inside = !inside;
                const double distanceSquared =
                    segmentDistanceSquared((ax - x) * scaleX, (ay - y) * scaleY, (bx - x) * scaleX, (by - y) * scaleY);
                if (distanceSquared <= nearestSquared) {
                    nearestSquared = distanceSquared;
                    nearestZone = zone;
                }
            }
        }
        // The first polygon that contains the point wins, even over a nearer edge found earlier.
        if (inside)
            return zone;
    }
    // Empty when no edge came within the tolerance; zoneAt then falls back to the nautical zone.
    return nearestZone;
}

}  // namespace zelmor
