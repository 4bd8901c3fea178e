#include "DetailLevels.h"

#include "GlbCompression.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace zet::demo {

namespace {

// Per vertex, true when another vertex at its position has another normal: a crease (or a faceted mesh, whose
// every vertex is one), where a coarser triangle cannot take a neighbour's normal.
std::vector<bool> creases(Mesh const& mesh)
{
    std::vector<bool> creased(mesh.positions.size(), false);
    if (mesh.normals.empty()) {
        return creased;
    }
    struct Hash {
        std::size_t operator()(std::array<float, 3> const& p) const
        {
            std::uint32_t bits[3];
            std::memcpy(bits, p.data(), sizeof bits);
            return (std::size_t{bits[0]} * 73856093u) ^ (std::size_t{bits[1]} * 19349663u) ^
                   (std::size_t{bits[2]} * 83492791u);
        }
    };
    std::unordered_map<std::array<float, 3>, std::uint32_t, Hash> first;
    first.reserve(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        auto const [it, inserted] = first.try_emplace(mesh.positions[v], static_cast<std::uint32_t>(v));
        if (inserted) {
            continue;
        }
        auto const& a = mesh.normals[it->second];
        auto const& b = mesh.normals[v];
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 0.999f) {
            creased[v] = creased[it->second] = true;
        }
    }
    // Every vertex at a creased position is creased, not only the first and those that differ from it.
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        creased[v] = creased[v] || creased[first.find(mesh.positions[v])->second];
    }
    return creased;
}

// The unit normal of the triangle a, b, c (counter-clockwise from the front); `fallback` when it has no area.
std::array<float, 3> faceNormal(std::array<float, 3> const& a, std::array<float, 3> const& b,
                                std::array<float, 3> const& c, std::array<float, 3> const& fallback)
{
    std::array<float, 3> const u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    std::array<float, 3> const w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    std::array<float, 3> const n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    float const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0f)) {
        return fallback;
    }
    return {n[0] / length, n[1] / length, n[2] / length};
}

// The triangles of `corners` (indices into mesh's vertices) over the vertices they use alone, in their first use's
// order. A corner at a crease gets a vertex of its own with its triangle's normal, so that a faceted mesh stays
// faceted.
Mesh compacted(Mesh const& mesh, std::vector<std::uint32_t> const& corners, std::vector<bool> const& creased)
{
    Mesh out;
    constexpr std::uint32_t unused = ~std::uint32_t{0};
    std::vector<std::uint32_t> to(mesh.positions.size(), unused);
    out.triangles.reserve(corners.size() / 3);
    auto const copy = [&](std::uint32_t v) {
        out.positions.push_back(mesh.positions[v]);
        if (!mesh.normals.empty()) {
            out.normals.push_back(mesh.normals[v]);
        }
        if (!mesh.texCoords.empty()) {
            out.texCoords.push_back(mesh.texCoords[v]);
        }
        if (!mesh.colors.empty()) {
            out.colors.push_back(mesh.colors[v]);
        }
        return static_cast<std::uint32_t>(out.positions.size() - 1);
    };
    for (std::size_t c = 0; c + 2 < corners.size(); c += 3) {
        std::array<std::uint32_t, 3> t{};
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint32_t const v = corners[c + k];
            if (creased[v]) {
                t[k] = copy(v);
                out.normals.back() = faceNormal(mesh.positions[corners[c]], mesh.positions[corners[c + 1]],
                                                mesh.positions[corners[c + 2]], mesh.normals[v]);
                continue;
            }
            if (to[v] == unused) {
                to[v] = copy(v);
            }
            t[k] = to[v];
        }
        out.triangles.push_back(t);
    }
    out.low = mesh.low;
    out.high = mesh.high;
    return out;
}

} // namespace

std::vector<DetailLevel> detailLevels(Mesh const& mesh, std::size_t fewestTriangles)
{
    constexpr float mostError = 0.5f;
    std::vector<DetailLevel> levels;
    std::vector<bool> const creased = creases(mesh);
    double share = 0.25;
    while (static_cast<double>(mesh.triangles.size()) * share >= static_cast<double>(fewestTriangles)) {
        float reached = 0.0f;
        std::vector<std::uint32_t> const corners =
            simplified(mesh.triangles, mesh.positions, share, mostError, &reached);
        std::size_t const before = levels.empty() ? mesh.triangles.size() : levels.back().mesh.triangles.size();
        // A level must pay: clearly fewer triangles than the one before.
        if (corners.empty() || corners.size() / 3 * 2 > before) {
            break;
        }
        levels.push_back({compacted(mesh, corners, creased), reached});
        share /= 4;
    }
    return levels;
}

std::size_t detailLevelFor(std::vector<float> const& errors, double pixels, double tolerance)
{
    std::size_t level = 0;
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (static_cast<double>(errors[k]) * pixels <= tolerance) {
            level = k + 1;
        }
    }
    return level;
}

} // namespace zet::demo
