/*
 * Joins an already read first operand with a second solid, and hands back the first operand
 * unchanged, with a report, when the second yields no mesh or the combination fails.
 */
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <string>

namespace zet::ifc::geometry {

Mesh combineWithSolid(GeometryReader& reader, Entity const& item, std::string_view op, Mesh first, Entity const& second)
{
    // Whatever is neither UNION nor INTERSECTION becomes a difference, so the operator has to be
    // checked before the call, as readBooleanResult does.
    BooleanOperation const operation = op == "UNION"          ? BooleanOperation::unite
                                       : op == "INTERSECTION" ? BooleanOperation::intersection
                                                              : BooleanOperation::difference;
    std::optional<Mesh> const b = reader.mesh(second);
    if (!b) {
        reader.context().report(item, "the second operand cannot be read: the first operand is drawn alone");
        return first;
    }
    BooleanOutcome outcome = combine(operation, first, *b);
    if (!outcome.mesh) {
        reader.context().report(item, "the " + std::string(op) + " cannot be done (" + outcome.fault +
                                          "): the first operand is drawn alone");
        return first;
    }
    return std::move(*outcome.mesh);
}

} // namespace zet::ifc::geometry
