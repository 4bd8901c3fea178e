#include "Ifc/Geometry/Surfaces/TriangleAdjacencyPrivate.h"

#include <algorithm>
#include <cmath>

namespace zet::ifc::geometry {

namespace {

std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

// Sorts the sides of the triangles (edge key, side index) as std::sort would, in time linear in their count: counted
// into buckets by the edge's lower end, then each bucket (a vertex's few edges) sorted on its own.
void sortSides(FaceScratch& s, std::vector<std::pair<std::uint64_t, std::uint32_t>>& sides)
{
    std::vector<std::uint32_t>& bucket = s.sideBuckets;
    bucket.assign(s.uv.size() + 1, 0);
    for (auto const& side : sides) {
        ++bucket[(side.first >> 32) + 1];
    }
    for (std::size_t v = 1; v < bucket.size(); ++v) {
        bucket[v] += bucket[v - 1];
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& sorted = s.sidesSorted;
    sorted.resize(sides.size());
    for (auto const& side : sides) {
        sorted[bucket[side.first >> 32]++] = side;
    }
    // Now bucket[v] is where the edges of lower end v stop.
    std::uint32_t begin = 0;
    for (std::size_t v = 0; v + 1 < bucket.size(); ++v) {
        std::sort(sorted.begin() + begin, sorted.begin() + bucket[v]);
        begin = bucket[v];
    }
    sides.swap(sorted);
}

} // namespace

void linkSides(FaceScratch& s)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>>& sides = s.sides;
    sides.clear();
    for (std::size_t t = 0; t < s.triangles.size(); ++t) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            sides.emplace_back(edgeKey(s.triangles[t][k], s.triangles[t][(k + 1) % 3]),
                               static_cast<std::uint32_t>(t * 3 + k));
        }
    }
    sortSides(s, sides);
    s.across.assign(sides.size(), noSide);
    for (std::size_t i = 0; i + 1 < sides.size();) {
        std::size_t j = i + 1;
        while (j < sides.size() && sides[j].first == sides[i].first) {
            ++j;
        }
        // Linked only when the two run opposite ways, as the sides of two triangles turning alike do.
        auto const start = [&](std::uint32_t side) { return s.triangles[side / 3][side % 3]; };
        if (j == i + 2 && start(sides[i].second) != start(sides[i + 1].second)) {
            s.across[sides[i].second] = sides[i + 1].second;
            s.across[sides[i + 1].second] = sides[i].second;
        }
        i = j;
    }
}

namespace {

// u-v cross product of b - a and c - a, with the size below which its sign is rounding.
struct Turn {
    double value;
    double noise;
};

Turn turnOf(FaceScratch const& s, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    Uv const& p = s.uv[a];
    Uv const& q = s.uv[b];
    Uv const& r = s.uv[c];
    double const area = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    double const qq = (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]);
    double const rr = (r[0] - p[0]) * (r[0] - p[0]) + (r[1] - p[1]) * (r[1] - p[1]);
    return {area, 1e-10 * std::sqrt(qq * rr)};
}

// Where point p lies against triangle t: -1 outside (or not known), 3 inside, k on side k, 4 on a corner.
int placeIn(FaceScratch const& s, std::size_t t, std::uint32_t p, int& outside)
{
    int on = 3;
    int count = 0;
    outside = -1;
    for (int k = 0; k < 3; ++k) {
        auto const& tri = s.triangles[t];
        Turn const turn = turnOf(s, tri[static_cast<std::size_t>(k)], tri[static_cast<std::size_t>((k + 1) % 3)], p);
        if (turn.value < -turn.noise) {
            outside = k;
            return -1;
        }
        if (turn.value <= turn.noise) {
            on = k;
            ++count;
        }
    }
    return count >= 2 ? 4 : on;
}

// The triangle p falls in and where (placeIn), walking from triangle `start` across the sides p lies beyond, else
// looking at every triangle (a walk stops at the boundary of a face that is not convex).
std::pair<std::size_t, int> locate(FaceScratch const& s, std::size_t start, std::uint32_t p)
{
    std::size_t t = start;
    for (std::size_t step = 0; step < 4 * s.triangles.size() + 16; ++step) {
        int outside = -1;
        int const where = placeIn(s, t, p, outside);
        if (where >= 0) {
            return {t, where};
        }
        std::uint32_t const next = s.across[t * 3 + static_cast<std::size_t>(outside)];
        if (next == noSide) {
            break;
        }
        t = next / 3;
    }
    for (std::size_t u = 0; u < s.triangles.size(); ++u) {
        int outside = -1;
        int const where = placeIn(s, u, p, outside);
        if (where >= 0) {
            return {u, where};
        }
    }
    return {0, -1};
}

void link(FaceScratch& s, std::uint32_t side, std::uint32_t other)
{
    s.across[side] = other;
    if (other != noSide) {
        s.across[other] = side;
    }
}

// Splits triangle t = (a, b, c) at p inside it into (a, b, p), (b, c, p), (c, a, p); their outer sides pended.
void splitTriangle(FaceScratch& s, std::size_t t, std::uint32_t p)
{
    auto const [a, b, c] = s.triangles[t];
    auto const t1 = static_cast<std::uint32_t>(s.triangles.size());
    std::uint32_t const t2 = t1 + 1;
    auto const t0 = static_cast<std::uint32_t>(t);
    std::uint32_t const bc = s.across[t * 3 + 1];
    std::uint32_t const ca = s.across[t * 3 + 2];
    s.triangles[t] = {a, b, p};
    s.triangles.push_back({b, c, p});
    s.triangles.push_back({c, a, p});
    s.across.resize(s.triangles.size() * 3, noSide);
    link(s, t1 * 3, bc);
    link(s, t2 * 3, ca);
    link(s, t0 * 3 + 1, t1 * 3 + 2);
    link(s, t1 * 3 + 1, t2 * 3 + 2);
    link(s, t2 * 3 + 1, t0 * 3 + 2);
    s.pending.insert(s.pending.end(), {t0 * 3, t1 * 3, t2 * 3});
}

// Splits the two triangles along side k of t at p on that edge into four; their outer sides pended.
void splitEdge(FaceScratch& s, std::size_t t, int k, std::uint32_t p)
{
    auto const kk = static_cast<std::size_t>(k);
    std::uint32_t const otherSide = s.across[t * 3 + kk];
    std::size_t const u = otherSide / 3;
    std::size_t const j = otherSide % 3;
    // t = (a, b, c), u = (b, a, d), p on a-b.
    std::uint32_t const a = s.triangles[t][kk];
    std::uint32_t const b = s.triangles[t][(kk + 1) % 3];
    std::uint32_t const c = s.triangles[t][(kk + 2) % 3];
    std::uint32_t const d = s.triangles[u][(j + 2) % 3];
    std::uint32_t const bc = s.across[t * 3 + (kk + 1) % 3];
    std::uint32_t const ca = s.across[t * 3 + (kk + 2) % 3];
    std::uint32_t const ad = s.across[u * 3 + (j + 1) % 3];
    std::uint32_t const db = s.across[u * 3 + (j + 2) % 3];
    auto const t0 = static_cast<std::uint32_t>(t);
    auto const u0 = static_cast<std::uint32_t>(u);
    auto const t1 = static_cast<std::uint32_t>(s.triangles.size());
    std::uint32_t const u1 = t1 + 1;
    s.triangles[t] = {c, a, p};
    s.triangles[u] = {a, d, p};
    s.triangles.push_back({b, c, p});
    s.triangles.push_back({d, b, p});
    s.across.resize(s.triangles.size() * 3, noSide);
    link(s, t0 * 3, ca);
    link(s, t1 * 3, bc);
    link(s, u0 * 3, ad);
    link(s, u1 * 3, db);
    link(s, t0 * 3 + 1, u0 * 3 + 2);
    link(s, t0 * 3 + 2, t1 * 3 + 1);
    link(s, t1 * 3 + 2, u1 * 3 + 1);
    link(s, u0 * 3 + 1, u1 * 3 + 2);
    s.pending.insert(s.pending.end(), {t0 * 3, t1 * 3, u0 * 3, u1 * 3});
}

} // namespace

bool counterClockwise(FaceScratch const& s, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    Turn const turn = turnOf(s, a, b, c);
    return turn.value - turn.noise > 0;
}

void pendAllEdges(FaceScratch& s)
{
    s.pending.clear();
    for (std::uint32_t side = 0; side < s.across.size(); ++side) {
        if (s.across[side] != noSide && side < s.across[side]) {
            s.pending.push_back(side);
        }
    }
}

bool inCircle(FaceScratch const& s, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, double uScale,
              double vScale)
{
    Uv const& q = s.uv[d];
    auto const at = [&](std::uint32_t i) {
        return std::array<double, 2>{(s.uv[i][0] - q[0]) * uScale, (s.uv[i][1] - q[1]) * vScale};
    };
    auto const [ax, ay] = at(a);
    auto const [bx, by] = at(b);
    auto const [cx, cy] = at(c);
    double const aa = ax * ax + ay * ay;
    double const bb = bx * bx + by * by;
    double const cc = cx * cx + cy * cy;
    double const det = aa * (bx * cy - by * cx) - bb * (ax * cy - ay * cx) + cc * (ax * by - ay * bx);
    double const size = aa + bb + cc;
    return det > 1e-12 * size * size;
}

std::size_t insertPoints(FaceScratch& s, std::span<std::uint32_t const> points, double uScale, double vScale)
{
    auto const delaunay = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return inCircle(s, a, b, c, d, uScale, vScale);
    };
    std::size_t put = 0;
    std::size_t last = 0;
    for (std::uint32_t const p : points) {
        if (s.triangles.empty()) {
            break;
        }
        auto const [t, where] = locate(s, std::min(last, s.triangles.size() - 1), p);
        if (where == 3) {
            splitTriangle(s, t, p);
        } else if (where >= 0 && where < 3 && s.across[t * 3 + static_cast<std::size_t>(where)] != noSide) {
            splitEdge(s, t, where, p);
        } else {
            continue;
        }
        ++put;
        last = t;
        flipPending(s, delaunay, 16 * s.triangles.size() + 16);
    }
    return put;
}

} // namespace zet::ifc::geometry
