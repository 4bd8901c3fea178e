#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Mesh> readRectangularPyramid(GeometryReader& reader, Entity const& item)
{
    // IfcRectangularPyramid(Position, XLength, YLength, Height): the base from the position's origin along +x and +y,
    // the apex above the base's centre.
    auto const x = readPositiveLength(reader, item, 1, "XLength");
    auto const y = readPositiveLength(reader, item, 2, "YLength");
    auto const height = readPositiveLength(reader, item, 3, "Height");
    if (!x || !y || !height) {
        return std::nullopt;
    }
    Mesh mesh;
    mesh.addPoint({0, 0, 0});
    mesh.addPoint({*x, 0, 0});
    mesh.addPoint({*x, *y, 0});
    mesh.addPoint({0, *y, 0});
    mesh.addPoint({*x / 2, *y / 2, *height});
    mesh.addFace({0, 3, 2, 1}); // base, -z
    for (std::uint32_t i = 0; i < 4; ++i) {
        mesh.addFace({i, (i + 1) % 4, 4});
    }
    mesh.transform(readPosition3D(reader, item, 0));
    return mesh;
}

} // namespace zet::ifc::geometry
