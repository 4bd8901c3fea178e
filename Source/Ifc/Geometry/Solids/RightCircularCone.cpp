#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/RoundSolidsPrivate.h"

#include <cmath>
#include <vector>

namespace zet::ifc::geometry {

std::optional<Mesh> readRightCircularCone(GeometryReader& reader, Entity const& item)
{
    // IfcRightCircularCone(Position, Height, BottomRadius): the base disk centred on the position's origin, the apex
    // on its +z axis.
    auto const height = readPositiveLength(reader, item, 1, "Height");
    auto const radius = readPositiveLength(reader, item, 2, "BottomRadius");
    if (!height || !radius) {
        return std::nullopt;
    }
    std::uint32_t const n = circleSegments(reader, *radius);
    Mesh mesh;
    mesh.points.reserve(3 * std::size_t{n});
    std::vector<std::uint32_t> base(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        double const a = ringAngle(i, n);
        base[n - 1 - i] = mesh.addPoint({*radius * std::cos(a), *radius * std::sin(a), 0});
    }
    mesh.beginFace();
    mesh.addLoop(base); // clockwise seen from above: facing -z
    // Each side triangle has an apex of its own: the surface's normal there is the one along its middle, not the axis.
    auto const side = static_cast<std::uint32_t>(mesh.points.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        Vector3 const p = mesh.points[base[n - 1 - i]];
        mesh.addPoint(p);
        mesh.addPoint({0, 0, *height});
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t const j = (i + 1) % n;
        mesh.addFace({side + 2 * i, side + 2 * j, side + 2 * i + 1}, true);
    }
    mesh.transform(readPosition3D(reader, item, 0));
    return mesh;
}

} // namespace zet::ifc::geometry
