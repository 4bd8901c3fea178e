#include "FeatureEdges.h"

#include <algorithm>
#include <cmath>

namespace zet::demo {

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
    for (std::size_t first = 0; first < edges.size();) {
        std::size_t last = first + 1;
        while (last < edges.size() && edges[last].first == edges[first].first) {
            ++last;
        }
        bool keep = last - first != 2;
        if (!keep) {
            auto const& m = normals[edges[first].second];
            auto const& n = normals[edges[first + 1].second];
            keep = m[0] * n[0] + m[1] * n[1] + m[2] * n[2] < least;
        }
        if (keep) {
            sharp.push_back({static_cast<std::uint32_t>(edges[first].first >> 32),
                             static_cast<std::uint32_t>(edges[first].first & 0xffffffffu)});
        }
        first = last;
    }
    return sharp;
}

} // namespace zet::demo
