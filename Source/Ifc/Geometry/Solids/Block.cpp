#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Mesh> readBlock(GeometryReader& reader, Entity const& item)
{
    // IfcBlock(Position, XLength, YLength, ZLength): a box from the position's origin along its +x, +y, +z.
    auto const x = readPositiveLength(reader, item, 1, "XLength");
    auto const y = readPositiveLength(reader, item, 2, "YLength");
    auto const z = readPositiveLength(reader, item, 3, "ZLength");
    if (!x || !y || !z) {
        return std::nullopt;
    }
    Mesh mesh;
    // Corner i + 2j + 4k lies at (i·x, j·y, k·z).
    for (double const cz : {0.0, *z}) {
        for (double const cy : {0.0, *y}) {
            for (double const cx : {0.0, *x}) {
                mesh.addPoint({cx, cy, cz});
            }
        }
    }
    mesh.addFace({0, 2, 3, 1}); // bottom, -z
    mesh.addFace({4, 5, 7, 6}); // top, +z
    mesh.addFace({0, 1, 5, 4}); // front, -y
    mesh.addFace({2, 6, 7, 3}); // back, +y
    mesh.addFace({0, 4, 6, 2}); // left, -x
    mesh.addFace({1, 3, 7, 5}); // right, +x
    mesh.transform(readPosition3D(reader, item, 0));
    return mesh;
}

} // namespace zet::ifc::geometry
