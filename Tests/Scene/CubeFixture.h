#pragma once

#include <Scene/Mesh.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zet::scene::test {

/// A closed cube of side `size` with a corner at the origin: 24 vertices, four per side with the side's outward
/// normal, 12 triangles counter-clockwise seen from outside, as meshOf makes it around `origin`.
inline Mesh cube(double size = 1.0, math::_3d::Point const& origin = {})
{
    // Per side: its normal and its corners counter-clockwise seen from outside (bit 0: x, bit 1: y, bit 2: z).
    struct Side {
        math::_3d::Vector normal;
        std::array<int, 4> corners;
    };
    std::array<Side, 6> const sides{{{{0, 0, -1}, {0, 2, 3, 1}},
                                     {{0, 0, 1}, {4, 5, 7, 6}},
                                     {{0, -1, 0}, {0, 1, 5, 4}},
                                     {{0, 1, 0}, {2, 6, 7, 3}},
                                     {{-1, 0, 0}, {0, 4, 6, 2}},
                                     {{1, 0, 0}, {1, 3, 7, 5}}}};
    std::vector<math::_3d::Point> vertices;
    std::vector<math::_3d::Vector> normals;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (Side const& side : sides) {
        auto const first = static_cast<std::uint32_t>(vertices.size());
        for (int const c : side.corners) {
            vertices.push_back({(c & 1) != 0 ? size : 0.0, (c & 2) != 0 ? size : 0.0, (c & 4) != 0 ? size : 0.0});
            normals.push_back(side.normal);
        }
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
    }
    MeshStats stats;
    return meshOf(MeshView{vertices, normals, {}, {}, triangles}, origin, stats);
}

/// Signed volume enclosed by the triangles: positive when they face outward.
inline double signedVolume(Mesh const& mesh)
{
    double volume = 0;
    for (auto const& t : mesh.triangles) {
        auto const v = [&](std::size_t k) {
            auto const& p = mesh.positions[t[k]];
            return math::_3d::Vector{p[0], p[1], p[2]};
        };
        volume += v(0).dot(v(1).cross(v(2))) / 6.0;
    }
    return volume;
}

} // namespace zet::scene::test
