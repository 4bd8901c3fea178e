#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/RoundSolidsPrivate.h"

#include <cmath>
#include <vector>

namespace zet::ifc::geometry {

std::optional<Mesh> readRightCircularCylinder(GeometryReader& reader, Entity const& item)
{
    // IfcRightCircularCylinder(Position, Height, Radius): the bottom disk centred on the position's origin, the axis
    // along its +z.
    auto const height = readPositiveLength(reader, item, 1, "Height");
    auto const radius = readPositiveLength(reader, item, 2, "Radius");
    if (!height || !radius) {
        return std::nullopt;
    }
    std::uint32_t const n = circleSegments(reader, *radius);
    Mesh mesh;
    mesh.points.reserve(4 * std::size_t{n});
    // Caps and side have points of their own, so that the side's normals stay round and the rims sharp.
    std::vector<std::uint32_t> bottom(n);
    std::vector<std::uint32_t> top(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        double const a = ringAngle(i, n);
        double const cx = *radius * std::cos(a);
        double const cy = *radius * std::sin(a);
        bottom[n - 1 - i] = mesh.addPoint({cx, cy, 0});
        top[i] = mesh.addPoint({cx, cy, *height});
    }
    mesh.beginFace();
    mesh.addLoop(bottom); // clockwise seen from above: facing -z
    mesh.beginFace();
    mesh.addLoop(top);
    auto const side = static_cast<std::uint32_t>(mesh.points.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        Vector3 const p = mesh.points[top[i]];
        mesh.addPoint({p[0], p[1], 0});
        mesh.addPoint(p);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t const j = (i + 1) % n;
        mesh.addFace({side + 2 * i, side + 2 * j, side + 2 * j + 1, side + 2 * i + 1}, true);
    }
    mesh.transform(readPosition3D(reader, item, 0));
    return mesh;
}

} // namespace zet::ifc::geometry
