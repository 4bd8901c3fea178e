/*
 * Evaluates a boolean item by reading its first operand as a mesh and choosing a path by the
 * second: a solid goes to combineWithSolid, a half space becomes a region that is subtracted or
 * intersected. Checks that need no geometry come first, so that a bad operator or a half space in
 * first place costs no mesh. After that, a second operand that cannot be used leaves the first
 * drawn alone.
 */
#include "Ifc/Geometry/Clipping/HalfSpacePrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <string>

namespace zet::ifc::geometry {

std::optional<Mesh> readBooleanResult(GeometryReader& reader, Entity const& item)
{
    // IfcBooleanResult / IfcBooleanClippingResult(Operator, FirstOperand, SecondOperand)
    ExtractContext const& context = reader.context();
    std::string const op(context.enumeration(item, 0));
    Entity const* const first = context.referenced(item, 1, {}, "FirstOperand", false);
    Entity const* const second = context.referenced(item, 2, {}, "SecondOperand", false);
    if (first == nullptr || second == nullptr) {
        return std::nullopt;
    }
    if (op != "DIFFERENCE" && op != "INTERSECTION" && op != "UNION") {
        context.report(item, "the operator is not DIFFERENCE, INTERSECTION or UNION: left out");
        return std::nullopt;
    }
    if (isHalfSpace(reader, *first)) {
        context.report(item, "a half space as first operand bounds nothing that can be drawn: left out");
        return std::nullopt;
    }
    std::optional<Mesh> body = reader.mesh(*first);
    if (!body) {
        return std::nullopt;
    }
    if (!isHalfSpace(reader, *second)) {
        return combineWithSolid(reader, item, op, std::move(*body), *second);
    }
    // A difference or an intersection stays within the first operand; only the union would reach
    // without end.
    if (op == "UNION") {
        context.report(item, "the union with a half space has no bound: the first operand is drawn alone");
        return body;
    }
    std::optional<HalfSpaceRegion> const region = readHalfSpace(reader, *second);
    if (!region) {
        return body;
    }
    HalfSpaceCut cut = op == "DIFFERENCE" ? subtractHalfSpace(*body, *region) : intersectHalfSpace(*body, *region);
    // At most one outcome is reported: not computed, left open, or empty. An empty result still
    // counts as read and is returned as a mesh without faces.
    if (!cut.done) {
        context.report(item, "the " + op + " with a polygonal boundary that is not convex" +
                                 (op == "DIFFERENCE" ? std::string(" nor simple") : std::string()) +
                                 " is not computed here: the first operand is drawn alone");
    } else if (!cut.sealed) {
        context.report(item, "the cut through the solid could not be closed: it is drawn as an open surface");
    } else if (cut.mesh.faceCount() == 0) {
        context.report(item, "the " + op + " leaves nothing of the first operand");
    }
    return std::move(cut.mesh);
}

} // namespace zet::ifc::geometry
