#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Mesh> readCsgSolid(GeometryReader& reader, Entity const& item)
{
    // IfcCsgSolid(TreeRootExpression): a primitive or a boolean result, read as any item is.
    Entity const* const root = reader.context().referenced(item, 0, {}, "TreeRootExpression", false);
    if (root == nullptr) {
        return std::nullopt;
    }
    return reader.mesh(*root);
}

} // namespace zet::ifc::geometry
