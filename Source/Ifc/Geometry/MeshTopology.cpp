/*
 * Works on how the faces of a mesh hang together: it merges points of equal coordinates, tests
 * whether the loops close up into a surface, turns faces round and measures a loop's normal. The
 * closedness test compares point indices, not positions, so corners that coincide under different
 * indices must be merged before it can succeed. Merging runs the points through a hash table that
 * holds just indices into the output list, so the same list has to be passed to findOrAdd from one
 * reset to the next.
 */
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace zet::ifc::geometry {

namespace {

constexpr std::uint32_t emptySlot = std::numeric_limits<std::uint32_t>::max();

// The table hashes bits while samePoint compares values; without one pattern for both zeros, equal
// points could start probing at different slots and be stored twice.
std::uint64_t bitsOf(double v)
{
    v = v == 0 ? 0.0 : v; // -0 and +0 are one coordinate
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// splitmix64's finaliser: every bit of the result depends on every bit of `h`.
std::uint64_t mix(std::uint64_t h)
{
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

// A hash of exact coordinates.
std::uint64_t hashOf(Vector3 const& p)
{
    return mix(mix(mix(bitsOf(p[0])) ^ bitsOf(p[1])) ^ bitsOf(p[2]));
}

// Exact, without a tolerance; a NaN coordinate equals nothing, so such a point is added afresh at
// each lookup.
bool samePoint(Vector3 const& a, Vector3 const& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace

Vector3 newellNormal(std::span<Vector3 const> points, std::span<std::uint32_t const> loop)
{
    Vector3 n{0, 0, 0};
    if (loop.size() < 3) {
        return n;
    }
    // Relative to the first corner, so that far-off coordinates lose no digits.
    Vector3 const& o = points[loop[0]];
    // For the corners (0,0), (2,0), (2,1), (0,1) at z = 0, the two terms touching the first corner
    // vanish and the others add 2 each: n = (0, 0, 4), twice the area of 2.
    for (std::size_t i = 0; i < loop.size(); ++i) {
        Vector3 const& a = points[loop[i]];
        Vector3 const& b = points[loop[(i + 1) % loop.size()]];
        double const ax = a[0] - o[0], ay = a[1] - o[1], az = a[2] - o[2];
        double const bx = b[0] - o[0], by = b[1] - o[1], bz = b[2] - o[2];
        n[0] += ay * bz - az * by;
        n[1] += az * bx - ax * bz;
        n[2] += ax * by - ay * bx;
    }
    return n;
}

bool edgesPairUp(Mesh const& mesh)
{
    // Outgoing edges grouped by their start point (a counting sort), so that each reverse is found among the few
    // edges of one point instead of by a search of all of them.
    std::size_t const pointCount = mesh.points.size();
    std::size_t const edgeCount = mesh.indices.size();
    if (edgeCount == 0) {
        return false;
    }
    // Counts go one place up, so that the running sum turns them into start offsets: points with
    // 2, 0 and 1 outgoing edges give {0, 2, 2, 3}.
    std::vector<std::uint32_t> starts(pointCount + 1, 0);
    auto const eachEdge = [&](auto&& visit) {
        for (std::size_t k = 0; k + 1 < mesh.loopStarts.size(); ++k) {
            std::uint32_t const b = mesh.loopStarts[k];
            std::uint32_t const e = mesh.loopStarts[k + 1];
            for (std::uint32_t i = b; i < e; ++i) {
                visit(mesh.indices[i], mesh.indices[i + 1 < e ? i + 1 : b]);
            }
        }
    };
    eachEdge([&](std::uint32_t a, std::uint32_t) { ++starts[a + 1]; });
    for (std::size_t p = 0; p < pointCount; ++p) {
        starts[p + 1] += starts[p];
    }
    std::vector<std::uint32_t> targets(edgeCount);
    // Write positions that advance as targets are placed; `starts` itself must stay intact for the
    // lookups below.
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    eachEdge([&](std::uint32_t a, std::uint32_t b) { targets[fill[a]++] = b; });
    for (std::size_t a = 0; a < pointCount; ++a) {
        auto const first = targets.begin() + starts[a];
        auto const last = targets.begin() + starts[a + 1];
        for (auto it = first; it != last; ++it) {
            std::uint32_t const b = *it;
            // Refuses an edge from a point to itself and a second edge in the same direction, as
            // when two faces sharing an edge wind opposite ways.
            if (b == a || std::count(first, last, b) != 1) {
                return false;
            }
            auto const back = targets.begin() + starts[b];
            auto const backEnd = targets.begin() + starts[b + 1];
            if (std::count(back, backEnd, static_cast<std::uint32_t>(a)) != 1) {
                return false;
            }
        }
    }
    return true;
}

void reverseLoops(Mesh& mesh)
{
    for (std::size_t k = 0; k + 1 < mesh.loopStarts.size(); ++k) {
        std::reverse(mesh.indices.begin() + mesh.loopStarts[k], mesh.indices.begin() + mesh.loopStarts[k + 1]);
        // Normals belong to entries of `indices`, so they have to move with their corners.
        if (mesh.normals.size() == mesh.indices.size()) {
            std::reverse(mesh.normals.begin() + mesh.loopStarts[k], mesh.normals.begin() + mesh.loopStarts[k + 1]);
        }
    }
    // The faces now face the other way, and so do the normals of their surfaces.
    for (Vector3& n : mesh.normals) {
        n = {-n[0], -n[1], -n[2]};
    }
}

void PointIndex::reset(std::size_t count)
{
    // A power of two lets a mask replace the modulo, and twice the count keeps the table half
    // empty: 100 points ask for 216 slots and get 256.
    table_.assign(std::bit_ceil(2 * count + 16), emptySlot);
    count_ = 0;
}

std::uint32_t PointIndex::findOrAdd(Vector3 const& p, std::vector<Vector3>& points)
{
    // At most half the slots are ever taken, so the probing below is sure to meet a free one and
    // end. A table never reset has no slots and grows here too.
    if (2 * (count_ + 1) > table_.size()) {
        grow(points);
    }
    std::size_t const mask = table_.size() - 1;
    for (std::size_t slot = hashOf(p) & mask;; slot = (slot + 1) & mask) {
        std::uint32_t& entry = table_[slot];
        if (entry == emptySlot) {
            entry = static_cast<std::uint32_t>(points.size());
            points.push_back(p);
            ++count_;
            return entry;
        }
        if (samePoint(points[entry], p)) {
            return entry;
        }
    }
}

void PointIndex::grow(std::vector<Vector3> const& points)
{
    std::vector<std::uint32_t> old(std::bit_ceil(2 * table_.size() + 16), emptySlot);
    old.swap(table_);
    std::size_t const mask = table_.size() - 1;
    for (std::uint32_t const entry : old) {
        if (entry == emptySlot) {
            continue;
        }
        // A slot depends on the table's size, so entries are hashed anew; they are known to
        // differ, so no points are compared.
        std::size_t slot = hashOf(points[entry]) & mask;
        while (table_[slot] != emptySlot) {
            slot = (slot + 1) & mask;
        }
        table_[slot] = entry;
    }
}

std::vector<std::uint32_t> mergeEqualPoints(std::vector<Vector3>& points)
{
    std::vector<Vector3> merged;
    merged.reserve(points.size());
    std::vector<std::uint32_t> remap(points.size());
    PointIndex index;
    index.reset(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        remap[p] = index.findOrAdd(points[p], merged);
    }
    if (merged.size() == points.size()) {
        return {};
    }
    points = std::move(merged);
    return remap;
}

void mergeEqualPoints(Mesh& mesh)
{
    std::vector<std::uint32_t> const remap = mergeEqualPoints(mesh.points);
    if (!remap.empty()) {
        // The number of entries stays the same, so normals still match their corners. A loop may
        // now name one point twice in a row, which edgesPairUp refuses.
        for (std::uint32_t& i : mesh.indices) {
            i = remap[i];
        }
    }
}

} // namespace zet::ifc::geometry
