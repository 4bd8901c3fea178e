#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace zet::ifc::geometry {

/// Corner-wise bounds of a mesh's points, by which the booleans skip tools that miss a body.
struct Bounds {
    Vector3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                std::numeric_limits<double>::max()};
    Vector3 high{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                 -std::numeric_limits<double>::max()};

    /// True when the boxes share a point (touching counts).
    [[nodiscard]] bool overlaps(Bounds const& other) const
    {
        for (std::size_t k = 0; k < 3; ++k) {
            if (high[k] < other.low[k] || other.high[k] < low[k]) {
                return false;
            }
        }
        return true;
    }
    /// Length of the box's diagonal; negative for the bounds of nothing.
    [[nodiscard]] double diagonal() const
    {
        if (low[0] > high[0]) {
            return -1;
        }
        double sum = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            sum += (high[k] - low[k]) * (high[k] - low[k]);
        }
        return std::sqrt(sum);
    }
};

/// The bounds of the outer loops of the faces of `mesh` (for a closed mesh, of all its faces' points).
[[nodiscard]] inline Bounds boundsOf(Mesh const& mesh)
{
    Bounds b;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        for (std::uint32_t const p : mesh.loop(f, 0)) {
            for (std::size_t k = 0; k < 3; ++k) {
                b.low[k] = std::min(b.low[k], mesh.points[p][k]);
                b.high[k] = std::max(b.high[k], mesh.points[p][k]);
            }
        }
    }
    return b;
}

} // namespace zet::ifc::geometry
