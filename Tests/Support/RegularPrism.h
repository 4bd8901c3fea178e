#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zet::ifc::geometry::testing {

/// A closed prism over the regular n-gon of radius r about (cx, cy), z in [z0, z1], faces outward; its sides
/// smooth when `round` (a drill standing for a cylinder).
inline Mesh regularPrism(std::size_t n, double r, double cx, double cy, double z0, double z1, bool round)
{
    Mesh m;
    for (double const z : {z0, z1}) {
        for (std::size_t i = 0; i < n; ++i) {
            double const a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
            m.addPoint({cx + r * std::cos(a), cy + r * std::sin(a), z});
        }
    }
    auto const count = static_cast<std::uint32_t>(n);
    std::vector<std::uint32_t> bottom;
    std::vector<std::uint32_t> top;
    for (std::uint32_t i = 0; i < count; ++i) {
        bottom.push_back(count - 1 - i);
        top.push_back(count + i);
    }
    m.beginFace();
    m.addLoop(bottom);
    m.beginFace();
    m.addLoop(top);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t const j = (i + 1) % count;
        m.addFace({i, j, count + j, count + i}, round);
    }
    return m;
}

} // namespace zet::ifc::geometry::testing
