#include "FeatureEdges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zet::demo {

namespace {

// The border edges that are borders indeed: without those of a T-junction, where one edge of a face meets the several
// shorter edges of its neighbour along the same line (as cut faces have), which are no border of the surface.
std::vector<std::array<std::uint32_t, 2>> withoutSeams(std::span<std::array<float, 3> const> positions,
                                                       std::vector<std::array<std::uint32_t, 2>> const& borders)
{
    // Each border vertex's border edges, as a sorted list of (vertex, edge number).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    ends.reserve(borders.size() * 2);
    for (std::size_t e = 0; e < borders.size(); ++e) {
        ends.emplace_back(borders[e][0], static_cast<std::uint32_t>(e));
        ends.emplace_back(borders[e][1], static_cast<std::uint32_t>(e));
    }
    std::sort(ends.begin(), ends.end());
    auto const at = [&](std::uint32_t v) {
        auto const first = std::lower_bound(ends.begin(), ends.end(), std::pair<std::uint32_t, std::uint32_t>{v, 0});
        auto last = first;
        while (last != ends.end() && last->first == v) {
            ++last;
        }
        return std::span(first, last);
    };
    auto const point = [&](std::uint32_t v) {
        auto const& p = positions[v];
        return std::array<double, 3>{p[0], p[1], p[2]};
    };
    std::vector<bool> seam(borders.size(), false);
    std::vector<std::uint32_t> chain;
    for (std::size_t e = 0; e < borders.size(); ++e) {
        auto const a = point(borders[e][0]);
        auto const b = point(borders[e][1]);
        double const d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        double const length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // Where v lies along a→b (0 at a, 1 at b), or -1 when it lies off the line.
        auto const along = [&](std::uint32_t v) {
            auto const p = point(v);
            double const q[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
            double const t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / length2;
            double const off[3] = {q[0] - t * d[0], q[1] - t * d[1], q[2] - t * d[2]};
            double const off2 = off[0] * off[0] + off[1] * off[1] + off[2] * off[2];
            return off2 <= 1e-10 * length2 ? t : -1.0;
        };
        // Walk from a along other border edges on the segment, forwards, until b: then e is a seam, and so is the
        // walk.
        chain.clear();
        std::uint32_t v = borders[e][0];
        double t = 0.0;
        while (v != borders[e][1]) {
            std::uint32_t next = v;
            std::uint32_t by = 0;
            for (auto const& end : at(v)) {
                std::uint32_t const edge = end.second;
                if (edge == e) {
                    continue;
                }
                std::uint32_t const w = borders[edge][0] == v ? borders[edge][1] : borders[edge][0];
                double const u = w == borders[e][1] ? 1.0 : along(w);
                if (u > t && u <= 1.0) {
                    next = w;
                    by = edge;
                    t = u;
                    break;
                }
            }
            if (next == v || chain.size() > 64) {
                break;
            }
            chain.push_back(by);
            v = next;
        }
        if (v == borders[e][1] && !chain.empty()) {
            seam[e] = true;
            for (std::uint32_t const c : chain) {
                seam[c] = true;
            }
        }
    }
    std::vector<std::array<std::uint32_t, 2>> kept;
    for (std::size_t e = 0; e < borders.size(); ++e) {
        if (!seam[e]) {
            kept.push_back(borders[e]);
        }
    }
    return kept;
}

} // namespace

std::vector<std::array<std::uint32_t, 2>> featureEdges(std::span<std::array<float, 3> const> positions,
                                                       std::span<std::array<std::uint32_t, 3> const> triangles,
                                                       double angle)
{
    // Each triangle's unit normal, and every edge as (lesser index << 32 | greater, triangle), sorted so that the
    // triangles of one edge lie side by side: no hashing, a cost of n log n.
    std::vector<std::array<double, 3>> normals(triangles.size(), {0, 0, 0});
    std::vector<std::pair<std::uint64_t, std::uint32_t>> edges;
    edges.reserve(triangles.size() * 3);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        auto const& tri = triangles[t];
        if (tri[0] >= positions.size() || tri[1] >= positions.size() || tri[2] >= positions.size()) {
            continue;
        }
        auto const& a = positions[tri[0]];
        auto const& b = positions[tri[1]];
        auto const& c = positions[tri[2]];
        double const u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
        double const v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
        std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(length > 0.0) || !std::isfinite(length)) {
            continue;
        }
        normals[t] = {n[0] / length, n[1] / length, n[2] / length};
        for (int k = 0; k < 3; ++k) {
            std::uint32_t const p = tri[static_cast<std::size_t>(k)];
            std::uint32_t const q = tri[static_cast<std::size_t>((k + 1) % 3)];
            if (p != q) {
                std::uint64_t const key = (std::uint64_t{std::min(p, q)} << 32) | std::max(p, q);
                edges.emplace_back(key, static_cast<std::uint32_t>(t));
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    double const least = std::cos(angle);
    std::vector<std::array<std::uint32_t, 2>> sharp;
    std::vector<std::array<std::uint32_t, 2>> borders;
    for (std::size_t first = 0; first < edges.size();) {
        std::size_t last = first + 1;
        while (last < edges.size() && edges[last].first == edges[first].first) {
            ++last;
        }
        std::array<std::uint32_t, 2> const edge{static_cast<std::uint32_t>(edges[first].first >> 32),
                                                static_cast<std::uint32_t>(edges[first].first & 0xffffffffu)};
        if (last - first == 1) {
            borders.push_back(edge);
        } else if (last - first > 2) {
            sharp.push_back(edge);
        } else {
            auto const& m = normals[edges[first].second];
            auto const& n = normals[edges[first + 1].second];
            if (m[0] * n[0] + m[1] * n[1] + m[2] * n[2] < least) {
                sharp.push_back(edge);
            }
        }
        first = last;
    }
    for (auto const& edge : withoutSeams(positions, borders)) {
        sharp.push_back(edge);
    }
    std::sort(sharp.begin(), sharp.end());
    return sharp;
}

} // namespace zet::demo
