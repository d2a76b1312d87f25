/*
 * Loads a quadtree-indexed boundary file by mapping it read-only and checks every structure a
 * lookup will touch. zoneAt then descends from the root cell, halving it into quadrants until an
 * entry names sea, a zone or a leaf of quantized polygons. load owns the Mapping and hands it to
 * the object's mapping_, because nodes_, leafStarts_ and leaves_ point into it. parse validates
 * header, checksum, names, nodes, leaf offsets and every leaf, so lookups read without bounds
 * checks. Positions at sea, or in a leaf that matches no polygon, get the whole-hour Etc zone of
 * their longitude.
 */
#include "platform/timezones/TimeZoneBoundaries.h"

#include "platform/files/DataFiles.h"
#include "platform/files/RegularFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <span>

#include <sys/mman.h>

namespace zelmor {

namespace {

// ---------------------------------------------------------------------------------------------
// The file: a header of 80 bytes, then the zone names, the nodes, the leaf offsets and the leaves
// (little-endian throughout; tools/timezone-boundaries/README.md describes every field).

constexpr std::string_view fileMagic = "ZTZBOUND";
// readHeader rejects any other version.
constexpr std::uint32_t fileVersion = 1;
// Magic 8 bytes, version 4, five 4-byte counts 20, four root bounds 32, gap tolerance 8 and
// checksum 8 add up to 80.
constexpr std::size_t headerSize = 80;
// A cell's side maps onto the full range 0 to 65535 of a 16-bit leaf coordinate.
constexpr double quantizationSteps = 65535;

// A node's child: the top two bits say what the rest is.
enum class EntryKind : std::uint32_t { sea = 0, zone = 1, node = 2, leaf = 3 };
EntryKind kindOf(std::uint32_t entry) { return EntryKind(entry >> 30); }
// The low 30 bits hold an index, so no kind can address more than 2^30 items.
std::uint32_t valueOf(std::uint32_t entry) { return entry & 0x3fffffffu; }

[[noreturn]] void fail(const std::string& reason) { throw TimeZoneBoundaryDataError(reason); }

class ByteReader {
public:
    explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::span<const unsigned char> take(std::size_t count)
    {
        // Compares against the bytes that remain instead of adding to position_, so a huge count
        // cannot wrap around.
        if (count > bytes_.size() - position_)
            fail("the file ends early");
        const auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    // Assembles from the last byte down, so bytes 01 02 give 0x0201.
    template <typename Unsigned>
    Unsigned next()
    {
        Unsigned value = 0;
        const auto bytes = take(sizeof(Unsigned));
        for (std::size_t i = sizeof(Unsigned); i-- > 0;)
            value = Unsigned((value << 8) | bytes[i]);
        return value;
    }

    // The eight bytes are read as a little-endian integer, then reinterpreted as a double's bit
    // pattern.
    double nextDouble() { return std::bit_cast<double>(next<std::uint64_t>()); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

// Little-endian fields read in place: the mapped file keeps no alignment past its header.
std::uint16_t load16(const unsigned char* at)
{
    return std::uint16_t(at[0] | at[1] << 8);
}

std::uint32_t load32(const unsigned char* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// The 64-bit FNV-1a hash, with its standard offset basis and prime; parse compares it with the
// header's checksum over the whole body.
std::uint64_t fnv1a64(std::span<const unsigned char> bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char byte : bytes)
        hash = (hash ^ byte) * 0x100000001b3u;
    return hash;
}

// A leaf is: polygon count, then per polygon its zone, its ring count and per ring the vertex
// count followed by x, y pairs, each a 16-bit word. The whole of the leaf's words must be exactly that.
void checkLeaf(std::span<const unsigned char> leaf, std::size_t zoneCount)
{
    // `at` counts 16-bit words. Leaf sizes are even because checkLeafStarts requires even offsets.
    const std::size_t words = leaf.size() / 2;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint32_t {
        if (at >= words)
            fail("a leaf is cut short");
        return load16(leaf.data() + 2 * at++);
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
            // Each vertex takes two words, so 4 vertices need 8 words. words - at cannot
            // underflow, since next() has just kept at within words.
            if (vertices < 3 || 2 * vertices > words - at)
                fail("a malformed ring");
            at += 2 * vertices;
        }
    }
    if (at != words)
        fail("a leaf has trailing data");
}

// The counts are stored as 32-bit in the file but held as 64-bit here, so the size sum in
// readHeader cannot overflow.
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
    // A file shorter than the magic compares a shorter prefix, which ranges::equal reports
    // unequal, so it fails as not a boundary file.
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
    // Each node is four 4-byte children, 16 bytes. There is one more leaf offset than leaves,
    // closing the last leaf. The file must be exactly this long.
    if (headerSize + header.nameBytes + 16 * header.nodeCount + 4 * (header.leafCount + 1) + header.leafBytes !=
        bytes.size())
        fail("the file has the wrong size");
    // Written as negations so that NaN bounds or tolerance fail too. A node count of zero is
    // refused because the descent starts at node 0.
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
        // Each name is a length byte followed by that many bytes, so a name holds at most 255
        // bytes.
        const auto name = reader.take(reader.next<std::uint8_t>());
        if (name.empty())
            fail("an empty zone name");
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

// Byte offsets into the leaves, rising, from 0 to their size.
void checkLeafStarts(std::span<const unsigned char> starts, std::uint64_t leafCount, std::uint64_t leafBytes)
{
    std::uint32_t previous = 0;
    // Equal neighbouring offsets would give an empty leaf, which checkLeaf then rejects as cut
    // short.
    for (std::uint64_t i = 0; i <= leafCount; ++i) {
        const std::uint32_t offset = load32(starts.data() + 4 * i);
        if (offset % 2 != 0 || (i == 0 && offset != 0) || offset < previous || (i == leafCount && offset != leafBytes))
            fail("misplaced leaves");
        previous = offset;
    }
}

// Children always come after their parent, so every descent ends.
void checkNodes(std::span<const unsigned char> nodes, std::uint64_t zoneCount, std::uint64_t leafCount)
{
    const std::size_t count = nodes.size() / 16;
    for (std::size_t index = 0; index < count; ++index) {
        for (std::size_t child = 0; child < 4; ++child) {
            const std::uint32_t entry = load32(nodes.data() + 16 * index + 4 * child);
            const std::uint32_t value = valueOf(entry);
            // Sea entries must carry 0, and a node may point only to a later node, which rules out
            // cycles.
            const bool valid = (kindOf(entry) == EntryKind::sea && value == 0) ||
                               (kindOf(entry) == EntryKind::zone && value < zoneCount) ||
                               (kindOf(entry) == EntryKind::node && value > index && value < count) ||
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
    // Projects the origin onto the segment's line and clamps to its ends; a zero-length segment
    // measures to a. With a=(1,-1) and b=(1,1), t is 0.5, the point is (1,0), and the result is 1.
    const double t = lengthSquared > 0 ? std::clamp(-(ax * dx + ay * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    const double x = ax + t * dx;
    const double y = ay + t * dy;
    return x * x + y * y;
}

// Index 0 is twelve hours west. Etc names carry the POSIX sign, so zones west of Greenwich have
// '+'.
constexpr std::array<std::string_view, 25> nauticalZones = {
    "Etc/GMT+12", "Etc/GMT+11", "Etc/GMT+10", "Etc/GMT+9", "Etc/GMT+8", "Etc/GMT+7", "Etc/GMT+6",
    "Etc/GMT+5",  "Etc/GMT+4",  "Etc/GMT+3",  "Etc/GMT+2", "Etc/GMT+1", "Etc/GMT",   "Etc/GMT-1",
    "Etc/GMT-2",  "Etc/GMT-3",  "Etc/GMT-4",  "Etc/GMT-5", "Etc/GMT-6", "Etc/GMT-7", "Etc/GMT-8",
    "Etc/GMT-9",  "Etc/GMT-10", "Etc/GMT-11", "Etc/GMT-12",
};

}  // namespace

std::string_view nauticalTimeZone(double longitude)
{
    // The negation also rejects NaN.
    if (!(std::abs(longitude) <= 180))
        throw std::out_of_range("longitude out of range");
    // Halves round away from zero, so 180 degrees east is UTC+12 and 180 west UTC-12.
    const auto hours = static_cast<int>(std::round(longitude / 15));
    // 7.4 degrees rounds to 0 and gives Etc/GMT; 7.5 rounds to 1, index 13, Etc/GMT-1; -180 gives
    // index 0.
    return nauticalZones[static_cast<std::size_t>(hours + 12)];
}

std::filesystem::path TimeZoneBoundaries::bundledFile()
{
    return findDataFile("timezone-boundaries/timezone-boundaries.bin");
}

// The whole file mapped read-only: its pages belong to the page cache, shared with every process
// that reads the file, clean, and given back under memory pressure; nothing is copied to the heap.
class TimeZoneBoundaries::Mapping {
public:
    explicit Mapping(const std::filesystem::path& file)
    {
        const std::unique_ptr<RegularFile> opened = open(file);
        // With a size of zero, no mapping is made and bytes() is empty, so readHeader fails on it.
        size_ = static_cast<std::size_t>(opened->size());
        if (size_ > 0) {
            // MAP_PRIVATE with PROT_READ: the process can only read the pages.
            void* base = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, opened->descriptor(), 0);
            if (base == MAP_FAILED)
                fail(std::string("cannot map the file: ") + std::strerror(errno));
            base_ = static_cast<const unsigned char*>(base);
        }
    }  // the mapping keeps the file
    ~Mapping()
    {
        if (base_)
            ::munmap(const_cast<unsigned char*>(base_), size_);
    }
    // The mapping has one owner; load shares it through a shared_ptr rather than by copying.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::span<const unsigned char> bytes() const { return {base_, size_}; }

    // Drops the pages the checks read from this process's memory (the page cache keeps them): a
    // lookup, made only when a place changes, reads back the few it needs.
    void releasePages() const
    {
        if (base_)
            ::madvise(const_cast<unsigned char*>(base_), size_, MADV_DONTNEED);
    }

private:
    // Turns an opening error into a TimeZoneBoundaryDataError that keeps its message. fail never
    // returns, so no return is needed after the catch.
    static std::unique_ptr<RegularFile> open(const std::filesystem::path& file)
    {
        try {
            return std::make_unique<RegularFile>(file);
        } catch (const std::runtime_error& error) {
            fail(std::string("cannot read the file (") + error.what() + ")");
        }
    }

    const unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
};

TimeZoneBoundaries TimeZoneBoundaries::load(const std::filesystem::path& file)
{
    try {
        // Built inside the try, so mapping errors get the file name prefix as well.
        auto mapping = std::make_shared<const Mapping>(file);
        TimeZoneBoundaries boundaries = parse(mapping->bytes());
        // parse has touched every page while checking. Releasing them afterwards leaves lookups to
        // fault in only the pages they read.
        mapping->releasePages();
        // Stored last: the pointers parse took into the mapping stay valid as long as this object
        // or any copy holds the shared_ptr.
        boundaries.mapping_ = std::move(mapping);
        return boundaries;
    } catch (const TimeZoneBoundaryDataError& error) {
        fail(file.string() + ": " + error.what());
    }
}

// Checks everything a lookup will read, then keeps pointers into `bytes`, which the caller keeps.
TimeZoneBoundaries TimeZoneBoundaries::parse(std::span<const unsigned char> bytes)
{
    const FileHeader header = readHeader(bytes);
    const auto body = bytes.subspan(headerSize);
    // The checksum covers every byte after the header and is tested before any structure is read.
    if (fnv1a64(body) != header.checksum)
        fail("damaged (checksum mismatch)");
    ByteReader reader(body);
    TimeZoneBoundaries boundaries;
    boundaries.root_ = {header.root[0], header.root[1], header.root[2], header.root[3]};
    boundaries.gapTolerance_ = header.gapTolerance;
    boundaries.zoneNames_ = readZoneNames(reader.take(header.nameBytes), header.zoneCount);
    const auto nodes = reader.take(16 * header.nodeCount);
    const auto leafStarts = reader.take(4 * (header.leafCount + 1));
    const auto leaves = reader.take(header.leafBytes);
    // Nodes are checked before leaf offsets, and the offsets before any leaf, so each leaf slice
    // below is taken from validated offsets.
    checkNodes(nodes, header.zoneCount, header.leafCount);
    checkLeafStarts(leafStarts, header.leafCount, header.leafBytes);
    for (std::size_t leaf = 0; leaf < header.leafCount; ++leaf) {
        const std::uint32_t start = load32(leafStarts.data() + 4 * leaf);
        checkLeaf(leaves.subspan(start, load32(leafStarts.data() + 4 * (leaf + 1)) - start), header.zoneCount);
    }
    // Raw pointers into `bytes`; from here on, lookups read without checks.
    boundaries.nodes_ = nodes.data();
    boundaries.leafStarts_ = leafStarts.data();
    boundaries.leaves_ = leaves.data();
    return boundaries;
}

std::uint32_t TimeZoneBoundaries::child(std::uint32_t node, std::size_t quadrant) const
{
    // Node index times its 16 bytes, plus 4 bytes per quadrant.
    return load32(nodes_ + 16 * std::size_t(node) + 4 * quadrant);
}

std::string_view TimeZoneBoundaries::zoneAt(double latitude, double longitude) const
{
    // Negations, so NaN coordinates are refused as well.
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        throw std::out_of_range("coordinates out of range");
    // Positions outside the root are clamped to its edge for the descent, but the nautical
    // fallback still uses the unclamped longitude.
    const double y = std::clamp(latitude, root_.south, root_.north);
    const double x = std::clamp(longitude, root_.west, root_.east);
    Cell cell = root_;
    std::uint32_t node = 0;
    while (true) {
        // The halving must match the generator's to the bit: cells meet at these midpoints.
        const double middleLatitude = (cell.north + cell.south) / 2;
        const double middleLongitude = (cell.east + cell.west) / 2;
        // A point exactly on a midpoint goes north or east.
        const bool north = y >= middleLatitude;
        const bool east = x >= middleLongitude;
        (north ? cell.south : cell.north) = middleLatitude;
        (east ? cell.west : cell.east) = middleLongitude;
        // Quadrants are numbered 0 north-east, 1 north-west, 2 south-west, 3 south-east.
        const std::size_t quadrant = north ? (east ? 0 : 1) : (east ? 3 : 2);
        const std::uint32_t entry = child(node, quadrant);
        switch (kindOf(entry)) {
        case EntryKind::sea:
            return nauticalTimeZone(longitude);
        case EntryKind::zone:
            return zoneNames_[valueOf(entry)];
        case EntryKind::node:
            node = valueOf(entry);
            // checkNodes ensures each child node index is greater, so the loop ends within
            // nodeCount steps.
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
    // The leaf's words start at its offset. parse has already checked their layout, so the reads
    // below need no bounds checks.
    const unsigned char* word = leaves_ + load32(leafStarts_ + 4 * std::size_t(leaf));
    const auto next = [&word] {
        const std::uint16_t value = load16(word);
        word += 2;
        return value;
    };
    // Maps the position into the cell's 0 to 65535 grid, in the same units as the leaf's vertices.
    const double x = (longitude - cell.west) / (cell.east - cell.west) * quantizationSteps;
    const double y = (latitude - cell.south) / (cell.north - cell.south) * quantizationSteps;
    // Degrees per step, with longitude shrunk to its length at this latitude.
    const double scaleX = (cell.east - cell.west) / quantizationSteps * std::cos(latitude * std::numbers::pi / 180);
    const double scaleY = (cell.north - cell.south) / quantizationSteps;

    // Starting from the tolerance squared means only edges within the gap tolerance count as near.
    // `<=` lets a later edge at equal distance take over.
    double nearestSquared = gapTolerance_ * gapTolerance_;
    std::string_view nearestZone;
    const std::uint16_t polygons = next();
    for (std::uint16_t polygon = 0; polygon < polygons; ++polygon) {
        const std::string_view zone = zoneNames_[next()];
        const std::uint16_t rings = next();
        // inside toggles across every ring of the polygon, so a point within an inner ring flips
        // back to outside.
        bool inside = false;
        for (std::uint16_t ring = 0; ring < rings; ++ring) {
            const std::uint16_t vertices = next();
            const unsigned char* points = word;
            // Each vertex is two words, four bytes; this moves past the ring before its edges are
            // tested.
            word += 4 * std::size_t(vertices);
            const auto point = [points](std::size_t index) { return double(load16(points + 2 * index)); };
            // j starts at the last vertex, so the first edge closes the ring.
            for (std::size_t i = 0, j = vertices - 1u; i < vertices; j = i++) {
                const double ax = point(2 * j), ay = point(2 * j + 1);
                const double bx = point(2 * i), by = point(2 * i + 1);
                // Counts an edge only when it straddles the horizontal line through the point and
                // crosses it to the point's right. by - ay cannot be zero here because the edge
                // straddles that line.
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
        // A polygon that contains the point wins over any near edge found so far, including a
        // nearer edge of an earlier polygon.
        if (inside)
            return zone;
    }
    // Empty when no edge was within tolerance, which zoneAt turns into the nautical zone.
    return nearestZone;
}

}  // namespace zelmor
