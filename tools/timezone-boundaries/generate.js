#!/usr/bin/env node
// Writes the compact time-zone boundary file that the application reads, and a fixture of points
// with the zones the source data gives them. The source is the comprehensive product (every IANA
// zone) of the timezone-boundary-builder data as the pinned geo-tz package ships it: a quadtree
// whose leaves are either covered by one zone or hold the zone polygons clipped to the leaf.
//
// Usage: node generate.js [repository root]   (the default is two folders up)
'use strict';

const fs = require('fs');
const path = require('path');
const Pbf = require('pbf');
const geobuf = require('geobuf');
const geoTz = require('geo-tz/all');

const repositoryRoot = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
const outputFile = path.join(repositoryRoot, 'resources', 'timezone-boundaries', 'timezone-boundaries.bin');
const fixtureFile = path.join(repositoryRoot, 'tests', 'platform', 'data', 'timezone-boundary-points.tsv');

const geoTzFolder = path.join(__dirname, 'node_modules', 'geo-tz');
const dataFolder = path.join(geoTzFolder, 'data');
const sourceIndex = JSON.parse(fs.readFileSync(path.join(dataFolder, 'timezones.geojson.index.json'), 'utf8'));
const sourceFeatures = fs.readFileSync(path.join(dataFolder, 'timezones.geojson.geo.dat'));

// Douglas-Peucker tolerance in degrees (about 55 m of latitude): the largest shift of a border.
const simplifyTolerance = 0.0005;
// Points that fall in a sliver between two simplified neighbours take the zone of the nearest
// border within this distance; beyond it they are at sea.
const gapTolerance = 2 * simplifyTolerance;
// Leaves are split until they hold at most this many vertices and span at most this many degrees,
// which bounds the work of one lookup and the error of 16-bit coordinates within a leaf (< 2 m).
const maximumLeafVertices = 256;
const maximumLeafSpan = 1;
const maximumDepth = 24;
const quantizationSteps = 65535;

// The application takes a zone's rules from the system's tzdata. A zone younger than the tzdata
// of the machine that runs this program is written as the older zone whose clocks it has kept
// since it split off; an unknown name would leave the place on the computer's own zone.
const zoneinfoFolder = '/usr/share/zoneinfo';
const olderEquivalents = new Map([
    ['America/Ciudad_Juarez', 'America/Denver'],  // split off in 2022 (tzdata 2022g)
    ['America/Coyhaique', 'America/Punta_Arenas'],  // split off in 2025 (tzdata 2025b)
]);
const knownToTzdata = (zone) => fs.statSync(path.join(zoneinfoFolder, zone), { throwIfNoEntry: false })?.isFile();
const fileZone = (zone) => (olderEquivalents.has(zone) && !knownToTzdata(zone) ? olderEquivalents.get(zone) : zone);

const fileVersion = 1;
const headerSize = 80;

// The root cell and its halving as geo-tz computes them, so its leaves line up with ours.
const rootCell = { west: -179.9999, south: -89.9999, east: 179.9999, north: 89.9999 };

// ---------------------------------------------------------------------------------------------
// Seeded random numbers, so that the fixture is the same on every run.

function mulberry32(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}
const random = mulberry32(20240612);

// ---------------------------------------------------------------------------------------------
// Geometry in degrees: a ring is an array of [longitude, latitude] without the closing vertex;
// a polygon is { zone, rings } read with the even-odd rule (the first ring is the outer one).

function quadrants(cell) {
    const midLatitude = (cell.north + cell.south) / 2;
    const midLongitude = (cell.east + cell.west) / 2;
    // The order of geo-tz's keys a, b, c, d: north-east, north-west, south-west, south-east.
    return [
        { west: midLongitude, south: midLatitude, east: cell.east, north: cell.north },
        { west: cell.west, south: midLatitude, east: midLongitude, north: cell.north },
        { west: cell.west, south: cell.south, east: midLongitude, north: midLatitude },
        { west: midLongitude, south: cell.south, east: cell.east, north: midLatitude },
    ];
}

function simplifyRing(closedRing) {
    const points = closedRing;
    const keep = new Uint8Array(points.length);
    keep[0] = keep[points.length - 1] = 1;
    const stack = [[0, points.length - 1]];
    while (stack.length > 0) {
        const [first, last] = stack.pop();
        const [ax, ay] = points[first];
        const dx = points[last][0] - ax;
        const dy = points[last][1] - ay;
        const lengthSquared = dx * dx + dy * dy;
        let farthest = -1;
        let farthestDistance = -1;
        for (let i = first + 1; i < last; i++) {
            const [px, py] = points[i];
            let t = lengthSquared > 0 ? ((px - ax) * dx + (py - ay) * dy) / lengthSquared : 0;
            t = Math.max(0, Math.min(1, t));
            const ex = ax + t * dx - px;
            const ey = ay + t * dy - py;
            const distance = ex * ex + ey * ey;
            if (distance > farthestDistance) {
                farthestDistance = distance;
                farthest = i;
            }
        }
        if (farthestDistance > simplifyTolerance * simplifyTolerance) {
            keep[farthest] = 1;
            stack.push([first, farthest], [farthest, last]);
        }
    }
    const kept = points.filter((_, i) => keep[i]);
    kept.pop();  // the closing vertex
    return kept;
}

// Sutherland-Hodgman against one side of the cell. The result may run along the cell's edge
// twice where a concave ring leaves and re-enters; that changes no point inside the cell.
function clipRingToSide(ring, inside, intersect) {
    const result = [];
    for (let i = 0; i < ring.length; i++) {
        const current = ring[i];
        const previous = ring[(i + ring.length - 1) % ring.length];
        if (inside(current)) {
            if (!inside(previous))
                result.push(intersect(previous, current));
            result.push(current);
        } else if (inside(previous)) {
            result.push(intersect(previous, current));
        }
    }
    return result;
}

function atLongitude(a, b, longitude) {
    const t = (longitude - a[0]) / (b[0] - a[0]);
    return [longitude, a[1] + t * (b[1] - a[1])];
}

function atLatitude(a, b, latitude) {
    const t = (latitude - a[1]) / (b[1] - a[1]);
    return [a[0] + t * (b[0] - a[0]), latitude];
}

function clipRing(ring, cell) {
    let result = ring;
    result = clipRingToSide(result, (p) => p[0] >= cell.west, (a, b) => atLongitude(a, b, cell.west));
    result = clipRingToSide(result, (p) => p[0] <= cell.east, (a, b) => atLongitude(a, b, cell.east));
    result = clipRingToSide(result, (p) => p[1] >= cell.south, (a, b) => atLatitude(a, b, cell.south));
    result = clipRingToSide(result, (p) => p[1] <= cell.north, (a, b) => atLatitude(a, b, cell.north));
    return result.length >= 3 ? result : null;
}

function clipPolygon(polygon, cell) {
    const outer = clipRing(polygon.rings[0], cell);
    if (!outer)
        return null;
    const holes = polygon.rings.slice(1).map((ring) => clipRing(ring, cell)).filter((ring) => ring);
    return { zone: polygon.zone, rings: [outer, ...holes] };
}

function ringArea(ring) {
    let twiceArea = 0;
    for (let i = 0; i < ring.length; i++) {
        const [x1, y1] = ring[i];
        const [x2, y2] = ring[(i + 1) % ring.length];
        twiceArea += x1 * y2 - x2 * y1;
    }
    return Math.abs(twiceArea) / 2;
}

function coversCell(polygon, cell) {
    const area = ringArea(polygon.rings[0]) - polygon.rings.slice(1).reduce((sum, ring) => sum + ringArea(ring), 0);
    return area >= (cell.east - cell.west) * (cell.north - cell.south) * (1 - 1e-9);
}

function vertexCount(polygons) {
    return polygons.reduce((sum, polygon) => sum + polygon.rings.reduce((n, ring) => n + ring.length, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Our tree. A child entry is { sea }, { zone }, { node } or { leaf }.

const zoneNames = new Set();
const borderVertices = [];  // a reservoir of source vertices that lie on a zone's border
let borderVerticesSeen = 0;

function noteBorderVertex(point, cell) {
    const onCellEdge = point[0] === cell.west || point[0] === cell.east || point[1] === cell.south ||
                       point[1] === cell.north || Math.abs(point[0] - cell.west) < 1e-6 ||
                       Math.abs(point[0] - cell.east) < 1e-6 || Math.abs(point[1] - cell.south) < 1e-6 ||
                       Math.abs(point[1] - cell.north) < 1e-6;
    if (onCellEdge)
        return;
    borderVerticesSeen++;
    if (borderVertices.length < 2000)
        borderVertices.push(point);
    else if (random() < 2000 / borderVerticesSeen)
        borderVertices[Math.floor(random() * 2000)] = point;
}

function sourcePolygons(entry, cell) {
    const collection = geobuf.decode(new Pbf(sourceFeatures.subarray(entry.pos, entry.pos + entry.len)));
    const polygons = [];
    for (const feature of collection.features) {
        const zone = fileZone(feature.properties.tzid);
        const geometry = feature.geometry;
        const parts = geometry.type === 'Polygon' ? [geometry.coordinates] : geometry.coordinates;
        for (const part of parts) {
            for (const ring of part)
                for (const point of ring)
                    noteBorderVertex(point, cell);
            const rings = part.map(simplifyRing);
            if (rings[0].length < 3)
                continue;
            zoneNames.add(zone);
            polygons.push({ zone, rings: [rings[0], ...rings.slice(1).filter((ring) => ring.length >= 3)] });
        }
    }
    return polygons;
}

function leafEntry(polygons, cell, depth) {
    if (polygons.length === 0)
        return { sea: true };
    if (coversCell(polygons[0], cell))
        return { zone: polygons[0].zone };
    const span = Math.max(cell.east - cell.west, cell.north - cell.south);
    if ((vertexCount(polygons) <= maximumLeafVertices && span <= maximumLeafSpan) || depth >= maximumDepth)
        return { leaf: { cell, polygons } };
    const children = quadrants(cell).map((quadrant) => {
        const clipped = polygons.map((polygon) => clipPolygon(polygon, quadrant)).filter((polygon) => polygon);
        return leafEntry(clipped, quadrant, depth + 1);
    });
    return { node: children };
}

function treeEntry(source, cell, depth) {
    if (source === undefined)
        return { sea: true };
    if (Array.isArray(source)) {
        // Where the source lists several zones (disputed ground), the first one answers.
        const zone = fileZone(sourceIndex.timezones[source[0]]);
        zoneNames.add(zone);
        return { zone };
    }
    if (source.pos !== undefined)
        return leafEntry(sourcePolygons(source, cell), cell, depth);
    const keys = ['a', 'b', 'c', 'd'];
    return { node: quadrants(cell).map((quadrant, i) => treeEntry(source[keys[i]], quadrant, depth + 1)) };
}

// ---------------------------------------------------------------------------------------------
// The file (little-endian; the layout is described in the README beside this program).

// FNV-1a, 64 bits, computed on two 32-bit halves (a BigInt per byte would be slow).
function fnv1a64(bytes) {
    let high = 0xcbf29ce4;
    let low = 0x84222325;
    for (let i = 0; i < bytes.length; i++) {
        low = (low ^ bytes[i]) >>> 0;
        // (high:low) * 0x100000001b3 = (high:low) * 0x1b3 + (low << 40), modulo 2^64
        const lowProduct = low * 0x1b3;
        high = (Math.imul(high, 0x1b3) + Math.floor(lowProduct / 4294967296) + ((low << 8) >>> 0)) >>> 0;
        low = lowProduct >>> 0;
    }
    return (BigInt(high) << 32n) | BigInt(low);
}

function serialize(root) {
    const zones = [...zoneNames].sort();
    const zoneIndex = new Map(zones.map((zone, i) => [zone, i]));

    // Nodes breadth first, so a child's index is always above its parent's.
    const nodes = [];
    const leaves = [];
    const queue = [root];
    const nodeOfEntry = new Map([[root, 0]]);
    while (queue.length > 0) {
        const entry = queue.shift();
        const words = entry.node.map((child) => {
            if (child.sea)
                return 0;
            if (child.zone !== undefined)
                return (1 << 30) + zoneIndex.get(child.zone);
            if (child.node) {
                nodeOfEntry.set(child, nodeOfEntry.size);
                queue.push(child);
                return (2 << 30) + nodeOfEntry.get(child);
            }
            leaves.push(child.leaf);
            return (3 << 30) + leaves.length - 1;
        });
        nodes.push(words);
    }

    const leafBuffers = leaves.map((leaf) => encodeLeaf(leaf, zoneIndex));
    const nameBuffers = zones.map((zone) => Buffer.concat([Buffer.from([zone.length]), Buffer.from(zone, 'ascii')]));
    const namesBuffer = Buffer.concat(nameBuffers);
    const nodesBuffer = Buffer.alloc(nodes.length * 16);
    nodes.forEach((words, i) => words.forEach((word, j) => nodesBuffer.writeUInt32LE(word >>> 0, i * 16 + j * 4)));
    const offsetsBuffer = Buffer.alloc((leaves.length + 1) * 4);
    let offset = 0;
    leafBuffers.forEach((buffer, i) => {
        offsetsBuffer.writeUInt32LE(offset, i * 4);
        offset += buffer.length;
    });
    offsetsBuffer.writeUInt32LE(offset, leaves.length * 4);
    const body = Buffer.concat([namesBuffer, nodesBuffer, offsetsBuffer, ...leafBuffers]);

    const header = Buffer.alloc(headerSize);
    header.write('ZTZBOUND', 0, 'ascii');
    header.writeUInt32LE(fileVersion, 8);
    header.writeUInt32LE(zones.length, 12);
    header.writeUInt32LE(namesBuffer.length, 16);
    header.writeUInt32LE(nodes.length, 20);
    header.writeUInt32LE(leaves.length, 24);
    header.writeUInt32LE(offset, 28);
    header.writeDoubleLE(rootCell.west, 32);
    header.writeDoubleLE(rootCell.south, 40);
    header.writeDoubleLE(rootCell.east, 48);
    header.writeDoubleLE(rootCell.north, 56);
    header.writeDoubleLE(gapTolerance, 64);
    header.writeBigUInt64LE(fnv1a64(body), 72);
    return { file: Buffer.concat([header, body]), zones: zones.length, nodes: nodes.length, leaves: leaves.length };
}

function quantize(value, low, high) {
    return Math.max(0, Math.min(quantizationSteps, Math.round(((value - low) / (high - low)) * quantizationSteps)));
}

function encodeLeaf(leaf, zoneIndex) {
    const { cell, polygons } = leaf;
    const words = [polygons.length];
    for (const polygon of polygons) {
        words.push(zoneIndex.get(polygon.zone), polygon.rings.length);
        for (const ring of polygon.rings) {
            words.push(ring.length);
            for (const [longitude, latitude] of ring)
                words.push(quantize(longitude, cell.west, cell.east), quantize(latitude, cell.south, cell.north));
        }
    }
    const buffer = Buffer.alloc(words.length * 2);
    words.forEach((word, i) => buffer.writeUInt16LE(word, i * 2));
    return buffer;
}

// ---------------------------------------------------------------------------------------------
// The fixture: random points on land and at sea, and points scattered around border vertices,
// each marked "far" when every probe 0.25, 0.5 and 1 km around it meets the same zones.

function zonesAt(latitude, longitude) {
    return [...new Set(geoTz.find(latitude, longitude).map(fileZone))].sort();
}

function displaced(latitude, longitude, kilometres, bearing) {
    const radians = kilometres / 6371.0088;
    const degrees = (radians * 180) / Math.PI;
    const newLatitude = latitude + degrees * Math.cos(bearing);
    let newLongitude = longitude + (degrees * Math.sin(bearing)) / Math.cos((latitude * Math.PI) / 180);
    if (newLongitude > 180)
        newLongitude -= 360;
    if (newLongitude < -180)
        newLongitude += 360;
    return [Math.max(-89.99, Math.min(89.99, newLatitude)), newLongitude];
}

function isFarFromBorder(latitude, longitude, zones) {
    const key = zones.join(',');
    for (const [kilometres, probes] of [[0.25, 8], [0.5, 8], [1, 16]]) {
        for (let i = 0; i < probes; i++) {
            const probe = displaced(latitude, longitude, kilometres, (2 * Math.PI * i) / probes);
            if (zonesAt(probe[0], probe[1]).join(',') !== key)
                return false;
        }
    }
    return true;
}

function randomPoint() {
    const latitude = (Math.asin(2 * random() - 1) * 180) / Math.PI;
    return [latitude, 360 * random() - 180];
}

function fixtureLines() {
    const points = [];
    let land = 0;
    let sea = 0;
    while (land < 1500 || sea < 500) {
        const [latitude, longitude] = randomPoint();
        const atSea = zonesAt(latitude, longitude).every((zone) => zone.startsWith('Etc/'));
        if (atSea ? sea++ < 500 : land++ < 1500)
            points.push([latitude, longitude]);
    }
    for (const [longitude, latitude] of borderVertices)
        points.push(displaced(latitude, longitude, 3 * random(), 2 * Math.PI * random()));
    return points.map(([latitude, longitude]) => {
        const lat = Number(latitude.toFixed(6));
        const lon = Number(longitude.toFixed(6));
        const zones = zonesAt(lat, lon);
        const distance = isFarFromBorder(lat, lon, zones) ? 'far' : 'near';
        return `${lat.toFixed(6)}\t${lon.toFixed(6)}\t${distance}\t${zones.join(',')}`;
    });
}

// ---------------------------------------------------------------------------------------------

function main() {
    const root = treeEntry(sourceIndex.lookup, rootCell, 0);
    const { file, zones, nodes, leaves } = serialize(root);
    fs.mkdirSync(path.dirname(outputFile), { recursive: true });
    fs.writeFileSync(outputFile, file);
    const written = path.relative(repositoryRoot, outputFile);
    console.log(`${written}: ${file.length} bytes, ${zones} zones, ${nodes} nodes, ${leaves} leaves`);

    geoTz.preCache();
    const version = JSON.parse(fs.readFileSync(path.join(geoTzFolder, 'package.json'), 'utf8')).version;
    const lines = fixtureLines();
    const heading = [
        `# Points with the zones that geo-tz ${version} (timezone-boundary-builder data, ODbL) gives them,`,
        '# named as the boundary file names them. Written by tools/timezone-boundaries/generate.js.',
        '# Columns: latitude, longitude, "far" when no other zone lies within 1 km (probed) or "near",',
        '# and the zones found there (several where disputed).',
    ];
    fs.mkdirSync(path.dirname(fixtureFile), { recursive: true });
    fs.writeFileSync(fixtureFile, [...heading, ...lines].join('\n') + '\n');
    console.log(`${path.relative(repositoryRoot, fixtureFile)}: ${lines.length} points`);
}

main();
