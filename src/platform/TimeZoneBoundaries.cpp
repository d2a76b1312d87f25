#include "platform/TimeZoneBoundaries.h"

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
constexpr std::size_t headerSize = 80;
constexpr double quantizationSteps = 65535;

// A node's child: the top two bits say what the rest is.
enum class EntryKind : std::uint32_t { sea = 0, zone = 1, node = 2, leaf = 3 };
EntryKind kindOf(std::uint32_t entry) { return EntryKind(entry >> 30); }
std::uint32_t valueOf(std::uint32_t entry) { return entry & 0x3fffffffu; }

[[noreturn]] void fail(const std::string& reason) { throw TimeZoneBoundaryDataError(reason); }

class ByteReader {
public:
    explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::span<const unsigned char> take(std::size_t count)
    {
        if (count > bytes_.size() - position_)
            fail("time-zone boundary file ends early");
        const auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    template <typename Unsigned>
    Unsigned next()
    {
        Unsigned value = 0;
        const auto bytes = take(sizeof(Unsigned));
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
        fail("cannot open " + file.string());
    std::vector<unsigned char> bytes(size);
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)) || stream.peek() != EOF)
        fail("cannot read " + file.string());
    return bytes;
}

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
    std::size_t at = 0;
    const auto next = [&]() -> std::uint32_t {
        if (at >= words.size())
            fail("a leaf of the time-zone boundary file is cut short");
        return words[at++];
    };
    const std::uint32_t polygons = next();
    if (polygons == 0)
        fail("a leaf of the time-zone boundary file holds no polygon");
    for (std::uint32_t polygon = 0; polygon < polygons; ++polygon) {
        if (next() >= zoneCount)
            fail("a polygon of the time-zone boundary file names no zone");
        const std::uint32_t rings = next();
        if (rings == 0)
            fail("a polygon of the time-zone boundary file has no ring");
        for (std::uint32_t ring = 0; ring < rings; ++ring) {
            const std::size_t vertices = next();
            if (vertices < 3 || 2 * vertices > words.size() - at)
                fail("a ring of the time-zone boundary file is malformed");
            at += 2 * vertices;
        }
    }
    if (at != words.size())
        fail("a leaf of the time-zone boundary file has trailing data");
}

// Squared distance from the origin to the segment a-b.
double segmentDistanceSquared(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp(-(ax * dx + ay * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    const double x = ax + t * dx;
    const double y = ay + t * dy;
    return x * x + y * y;
}

constexpr std::array<std::string_view, 25> nauticalZones = {
    "Etc/GMT+12", "Etc/GMT+11", "Etc/GMT+10", "Etc/GMT+9", "Etc/GMT+8", "Etc/GMT+7", "Etc/GMT+6",
    "Etc/GMT+5",  "Etc/GMT+4",  "Etc/GMT+3",  "Etc/GMT+2", "Etc/GMT+1", "Etc/GMT",   "Etc/GMT-1",
    "Etc/GMT-2",  "Etc/GMT-3",  "Etc/GMT-4",  "Etc/GMT-5", "Etc/GMT-6", "Etc/GMT-7", "Etc/GMT-8",
    "Etc/GMT-9",  "Etc/GMT-10", "Etc/GMT-11", "Etc/GMT-12",
};

}  // namespace

std::string_view nauticalTimeZone(double longitude)
{
    if (!(std::abs(longitude) <= 180))
        throw std::out_of_range("longitude out of range");
    // Halves round away from zero, so 180 degrees east is UTC+12 and 180 west UTC-12.
    const auto hours = static_cast<int>(std::round(longitude / 15));
    return nauticalZones[static_cast<std::size_t>(hours + 12)];
}

std::filesystem::path TimeZoneBoundaries::bundledFile()
{
    return ZELMOR_TIMEZONE_BOUNDARIES_FILE;
}

TimeZoneBoundaries TimeZoneBoundaries::load(const std::filesystem::path& file)
{
    const std::vector<unsigned char> bytes = readFile(file);
    ByteReader header(bytes);
    const auto magic = header.take(std::min(bytes.size(), fileMagic.size()));
    if (!std::ranges::equal(magic, fileMagic, {}, {}, [](char c) { return static_cast<unsigned char>(c); }))
        fail(file.string() + " is not a time-zone boundary file");
    if (header.next<std::uint32_t>() != fileVersion)
        fail(file.string() + " is a time-zone boundary file of another version");
    const std::uint64_t zoneCount = header.next<std::uint32_t>();
    const std::uint64_t nameBytes = header.next<std::uint32_t>();
    const std::uint64_t nodeCount = header.next<std::uint32_t>();
    const std::uint64_t leafCount = header.next<std::uint32_t>();
    const std::uint64_t leafBytes = header.next<std::uint32_t>();
    TimeZoneBoundaries boundaries;
    Cell& root = boundaries.root_;
    root = {header.nextDouble(), header.nextDouble(), header.nextDouble(), header.nextDouble()};
    boundaries.gapTolerance_ = header.nextDouble();
    const std::uint64_t checksum = header.next<std::uint64_t>();

    if (headerSize + nameBytes + 16 * nodeCount + 4 * (leafCount + 1) + leafBytes != bytes.size())
        fail(file.string() + " has the wrong size");
    const auto body = std::span(bytes).subspan(headerSize);
    if (fnv1a64(body) != checksum)
        fail(file.string() + " is damaged (checksum mismatch)");
    if (!(root.west >= -180 && root.west < root.east && root.east <= 180 && root.south >= -90 &&
          root.south < root.north && root.north <= 90 && boundaries.gapTolerance_ >= 0 &&
          boundaries.gapTolerance_ < 1) ||
        nodeCount == 0 || leafBytes % 2 != 0)
        fail(file.string() + " has an unusable header");

    ByteReader reader(body);
    auto names = ByteReader(reader.take(nameBytes));
    for (std::uint64_t i = 0; i < zoneCount; ++i) {
        const auto name = names.take(names.next<std::uint8_t>());
        if (name.empty())
            fail(file.string() + " has an empty zone name");
        boundaries.zoneNames_.emplace_back(name.begin(), name.end());
    }
    boundaries.nodes_.resize(nodeCount);
    for (auto& node : boundaries.nodes_)
        for (auto& child : node)
            child = reader.next<std::uint32_t>();
    for (std::uint64_t i = 0; i <= leafCount; ++i) {
        const std::uint32_t offset = reader.next<std::uint32_t>();
        if (offset % 2 != 0 || (i == 0 && offset != 0) || (i > 0 && offset < boundaries.leafStarts_.back() * 2) ||
            (i == leafCount && offset != leafBytes))
            fail(file.string() + " has misplaced leaves");
        boundaries.leafStarts_.push_back(offset / 2);
    }
    const auto leafData = reader.take(leafBytes);
    boundaries.leafWords_.resize(leafBytes / 2);
    for (std::size_t i = 0; i < boundaries.leafWords_.size(); ++i)
        boundaries.leafWords_[i] = std::uint16_t(leafData[2 * i] | leafData[2 * i + 1] << 8);

    // Children always come after their parent, so every descent ends.
    for (std::size_t index = 0; index < boundaries.nodes_.size(); ++index) {
        for (const std::uint32_t entry : boundaries.nodes_[index]) {
            const std::uint32_t value = valueOf(entry);
            const bool valid = (kindOf(entry) == EntryKind::sea && value == 0) ||
                               (kindOf(entry) == EntryKind::zone && value < zoneCount) ||
                               (kindOf(entry) == EntryKind::node && value > index && value < nodeCount) ||
                               (kindOf(entry) == EntryKind::leaf && value < leafCount);
            if (!valid)
                fail(file.string() + " has a broken node");
        }
    }
    const std::span<const std::uint16_t> words(boundaries.leafWords_);
    for (std::size_t leaf = 0; leaf < leafCount; ++leaf)
        checkLeaf(words.subspan(boundaries.leafStarts_[leaf], boundaries.leafStarts_[leaf + 1] -
                                                                  boundaries.leafStarts_[leaf]),
                  zoneCount);
    return boundaries;
}

std::string_view TimeZoneBoundaries::zoneAt(double latitude, double longitude) const
{
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        throw std::out_of_range("coordinates out of range");
    const double y = std::clamp(latitude, root_.south, root_.north);
    const double x = std::clamp(longitude, root_.west, root_.east);
    Cell cell = root_;
    std::uint32_t node = 0;
    while (true) {
        // The halving must match the generator's to the bit: cells meet at these midpoints.
        const double middleLatitude = (cell.north + cell.south) / 2;
        const double middleLongitude = (cell.east + cell.west) / 2;
        const bool north = y >= middleLatitude;
        const bool east = x >= middleLongitude;
        (north ? cell.south : cell.north) = middleLatitude;
        (east ? cell.west : cell.east) = middleLongitude;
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
    const double x = (longitude - cell.west) / (cell.east - cell.west) * quantizationSteps;
    const double y = (latitude - cell.south) / (cell.north - cell.south) * quantizationSteps;
    // Degrees per step, with longitude shrunk to its length at this latitude.
    const double scaleX = (cell.east - cell.west) / quantizationSteps * std::cos(latitude * std::numbers::pi / 180);
    const double scaleY = (cell.north - cell.south) / quantizationSteps;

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
            for (std::size_t i = 0, j = vertices - 1u; i < vertices; j = i++) {
                const double ax = points[2 * j], ay = points[2 * j + 1];
                const double bx = points[2 * i], by = points[2 * i + 1];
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
        if (inside)
            return zone;
    }
    return nearestZone;
}

}  // namespace zelmor
