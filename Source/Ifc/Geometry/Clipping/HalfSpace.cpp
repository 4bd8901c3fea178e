/*
 * Turns a half-space entity into the plane, and where it has one the boundary polygon with its
 * frame, that the mesh cuts work on. isHalfSpace tells which entities qualify; readHalfSpace takes
 * the plane, the flag and the boundary in that order and returns nothing at the first part it
 * cannot use. The cuts rely on two things settled here: the plane's normal points into the
 * material, and the boundary runs counter-clockwise.
 */
#include "Ifc/Geometry/Clipping/HalfSpacePrivate.h"
#include "Ifc/Geometry/CurvesPrivate.h"

#include <cmath>
#include <string>

namespace zet::ifc::geometry {

bool isHalfSpace(GeometryReader& reader, Entity const& entity)
{
    return reader.isType(entity, "IFCHALFSPACESOLID") || reader.isType(entity, "IFCBOXEDHALFSPACE") ||
           reader.isType(entity, "IFCPOLYGONALBOUNDEDHALFSPACE");
}

std::optional<HalfSpaceRegion> readHalfSpace(GeometryReader& reader, Entity const& halfSpace)
{
    // IfcHalfSpaceSolid(BaseSurface, AgreementFlag); IfcBoxedHalfSpace(.., Enclosure);
    // IfcPolygonalBoundedHalfSpace(.., Position, PolygonalBoundary)
    ExtractContext const& context = reader.context();
    Entity const* const surface = context.referenced(halfSpace, 0, {}, "BaseSurface", false);
    if (surface == nullptr) {
        return std::nullopt;
    }
    if (!reader.isType(*surface, "IFCPLANE")) {
        context.report(halfSpace, "a half space bounded by an " + context.shownTypeName(*surface) +
                                      " cannot be read here: the first operand is drawn uncut");
        return std::nullopt;
    }
    // IfcPlane(Position)
    Entity const* const position =
        context.referenced(*surface, 0, {context.types.axis2Placement3D}, "the position of the plane", false);
    // A boolean, plain or (as some writers do) typed IFCBOOLEAN(.T.).
    Value const* const flag = context.attribute(halfSpace, 1);
    Value const* const plain = flag != nullptr ? &context.file.unwrapped(*flag) : nullptr;
    std::string_view const agreement =
        plain != nullptr && plain->kind == ValueKind::enumeration ? context.file.rawText(*plain) : "";
    if (position == nullptr || (agreement != "T" && agreement != "F")) {
        if (position != nullptr) {
            context.report(halfSpace, "AgreementFlag is neither true nor false: the first operand is drawn uncut");
        }
        return std::nullopt;
    }
    Transform const frame = reader.placements().axisPlacement(*position);
    Vector3 z{frame[6], frame[7], frame[8]};
    double const length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // Written as a negation so that a NaN length is refused along with zero; dividing by either
    // would spoil the plane.
    if (!(length > 0)) {
        return std::nullopt;
    }
    // AgreementFlag true: the normal points away from the material.
    double const sign = agreement == "T" ? -1.0 : 1.0;
    z = {sign * z[0] / length, sign * z[1] / length, sign * z[2] / length};
    HalfSpaceRegion region;
    // The offset is the normal's dot product with the plane's origin. With origin (0, 0, 3), Z (0,
    // 0, 1) and the flag T, z is (0, 0, -1) and the offset -3: the material is all that lies below
    // height 3.
    region.plane = {z, z[0] * frame[9] + z[1] * frame[10] + z[2] * frame[11]};
    // A boxed half space leaves here too, its empty boundary standing for no limit sideways.
    if (!reader.isType(halfSpace, "IFCPOLYGONALBOUNDEDHALFSPACE")) {
        return region;
    }
    Entity const* const boundaryFrame =
        context.referenced(halfSpace, 2, {context.types.axis2Placement3D}, "Position", false);
    Entity const* const curve = context.referenced(halfSpace, 3, {}, "PolygonalBoundary", false);
    if (boundaryFrame == nullptr || curve == nullptr) {
        return std::nullopt;
    }
    region.frame = reader.placements().axisPlacement(*boundaryFrame);
    std::optional<Loop2> loop = readClosedCurve(reader, *curve);
    if (!loop) {
        context.report(halfSpace, "the polygonal boundary cannot be read: the first operand is drawn uncut");
        return std::nullopt;
    }
    // prismRegion takes the inside to be left of each edge, so a clockwise loop would turn its
    // side planes outward.
    orient(*loop, true);
    region.boundary = std::move(loop->points);
    return region;
}

} // namespace zet::ifc::geometry
