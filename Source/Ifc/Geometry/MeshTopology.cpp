#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <algorithm>
#include <vector>

namespace zet::ifc::geometry {

Vector3 newellNormal(std::span<Vector3 const> points, std::span<std::uint32_t const> loop)
{
    Vector3 n{0, 0, 0};
    if (loop.size() < 3) {
        return n;
    }
    // Relative to the first corner, so that far-off coordinates lose no digits.
    Vector3 const& o = points[loop[0]];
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
    std::vector<std::uint32_t> fill(starts.begin(), starts.end() - 1);
    eachEdge([&](std::uint32_t a, std::uint32_t b) { targets[fill[a]++] = b; });
    for (std::size_t a = 0; a < pointCount; ++a) {
        auto const first = targets.begin() + starts[a];
        auto const last = targets.begin() + starts[a + 1];
        for (auto it = first; it != last; ++it) {
            std::uint32_t const b = *it;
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
    }
}

} // namespace zet::ifc::geometry
