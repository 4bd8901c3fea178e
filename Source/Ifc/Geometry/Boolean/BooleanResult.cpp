/*
 * Builds the mesh of a boolean of two operands, and falls back to the first operand alone when the
 * operation cannot be carried out. The first operand is read before the operator is judged,
 * because every fallback returns its mesh. Nothing comes back only when that operand is missing or
 * unreadable; the other failures are reported on the item and still give a shape.
 */
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <string>

namespace zet::ifc::geometry {

std::optional<Mesh> readBooleanResult(GeometryReader& reader, Entity const& item)
{
    // IfcBooleanResult(Operator, FirstOperand, SecondOperand)
    ExtractContext const& context = reader.context();
    std::string_view const name = context.enumeration(item, 0);
    // Stays empty for an unknown operator, which is dealt with once the first mesh is there to
    // return.
    std::optional<BooleanOperation> operation;
    if (name == "DIFFERENCE") {
        operation = BooleanOperation::difference;
    } else if (name == "UNION") {
        operation = BooleanOperation::unite;
    } else if (name == "INTERSECTION") {
        operation = BooleanOperation::intersection;
    }
    Entity const* const first = context.referenced(item, 1, {}, "FirstOperand", false);
    Entity const* const second = context.referenced(item, 2, {}, "SecondOperand", false);
    if (first == nullptr) {
        return std::nullopt;
    }
    std::optional<Mesh> a = reader.mesh(*first);
    if (!a) {
        context.report(item, "the first operand cannot be read: the boolean result is left out");
        return std::nullopt;
    }
    if (!operation) {
        context.report(item, "the operator ." + std::string(name) +
                                 ". is not DIFFERENCE, UNION or INTERSECTION: "
                                 "the first operand is drawn alone");
        return a;
    }
    // Tested before the second operand is meshed, so that a half space gets its own report and not
    // the one for an unreadable operand.
    if (second != nullptr &&
        (reader.isType(*second, "IFCHALFSPACESOLID") || reader.isType(*second, "IFCBOXEDHALFSPACE") ||
         reader.isType(*second, "IFCPOLYGONALBOUNDEDHALFSPACE"))) {
        // A half space bounds no solid to corefine with: it is a clip by its plane, a reader of its own.
        context.report(item, "the second operand is a half space, not cut here: the first operand is drawn alone");
        return a;
    }
    // A missing second operand and one that gives no mesh both end up empty here and share one
    // report.
    std::optional<Mesh> const b = second != nullptr ? reader.mesh(*second) : std::nullopt;
    if (!b) {
        context.report(item, "the second operand cannot be read: the first operand is drawn alone");
        return a;
    }
    BooleanOutcome outcome = combine(*operation, *a, *b);
    if (!outcome.mesh) {
        context.report(item, "the boolean cannot be done (" + outcome.fault + "): the first operand is drawn alone");
        return a;
    }
    return std::move(outcome.mesh);
}

} // namespace zet::ifc::geometry
