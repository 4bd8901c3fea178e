#include "DetailLevels.h"

#include "GlbCompression.h"

#include <cstdint>

namespace zet::demo {

namespace {

// The triangles of `corners` (indices into mesh's vertices) over the vertices they use alone, in their first use's
// order.
Mesh compacted(Mesh const& mesh, std::vector<std::uint32_t> const& corners)
{
    Mesh out;
    constexpr std::uint32_t unused = ~std::uint32_t{0};
    std::vector<std::uint32_t> to(mesh.positions.size(), unused);
    out.triangles.reserve(corners.size() / 3);
    for (std::size_t c = 0; c + 2 < corners.size(); c += 3) {
        std::array<std::uint32_t, 3> t{};
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint32_t const v = corners[c + k];
            if (to[v] == unused) {
                to[v] = static_cast<std::uint32_t>(out.positions.size());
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
        levels.push_back({compacted(mesh, corners), reached});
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
