#pragma once

#include "Ifc/Geometry/Clipping/ConvexCutPrivate.h"
#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/ProfilePrivate.h"

#include <optional>
#include <vector>

namespace zet::ifc::geometry {

/// The material of a half-space operand, in the coordinates of the boolean result it belongs to.
struct HalfSpaceRegion {
    /// The plane bounding the half space, its normal pointing into the material.
    Plane plane;
    /// For an IfcPolygonalBoundedHalfSpace, its boundary counter-clockwise in the XY plane of `frame`: the material
    /// is then the half space within the prism of this polygon along the frame's Z axis, both ways. Empty: all of
    /// the half space.
    std::vector<Point2> boundary;
    /// The boundary's frame (IfcPolygonalBoundedHalfSpace.Position), a rigid map.
    Transform frame = identityTransform;
};

/// True when `entity` is an IfcHalfSpaceSolid, an IfcBoxedHalfSpace or an IfcPolygonalBoundedHalfSpace.
[[nodiscard]] bool isHalfSpace(GeometryReader& reader, Entity const& entity);

/// The region of the half space `halfSpace` (IfcHalfSpaceSolid(BaseSurface, AgreementFlag), IfcBoxedHalfSpace, its
/// Enclosure being only a hint for computing, or IfcPolygonalBoundedHalfSpace(.., Position, PolygonalBoundary)
/// bounded by any closed curve readClosedCurve reads, arcs cut as the options say). Nothing, reported, for a base
/// surface that is not an IfcPlane, an AgreementFlag that is no boolean or a boundary that encloses no area.
[[nodiscard]] std::optional<HalfSpaceRegion> readHalfSpace(GeometryReader& reader, Entity const& halfSpace);

/// What taking a half space from a mesh, or keeping what lies in it, gives.
struct HalfSpaceCut {
    Mesh mesh;          ///< the result
    bool sealed = true; ///< false when the cut through a closed mesh could not be closed: `mesh` is then open
    bool done = true;   ///< false when the operation is not computed for this region: `mesh` is then the input
};

/// `mesh` less `region`: a plain cut where the region is all of the half space or the mesh's part in the half space
/// lies within the boundary's prism; otherwise the prism of each convex piece of the boundary taken out in turn.
[[nodiscard]] HalfSpaceCut subtractHalfSpace(Mesh const& mesh, HalfSpaceRegion const& region);

/// The part of `mesh` within `region`; not done for a boundary that is not convex.
[[nodiscard]] HalfSpaceCut intersectHalfSpace(Mesh const& mesh, HalfSpaceRegion const& region);

/// True when every corner of the counter-clockwise `polygon` turns left or goes straight on.
[[nodiscard]] bool isConvexPolygon(std::vector<Point2> const& polygon);

/// Convex polygons that tile the simple counter-clockwise polygon `polygon` (its ears, merged again where the union
/// stays convex); the polygon itself when it is convex; empty when it is not simple enough to be cut so.
[[nodiscard]] std::vector<std::vector<Point2>> convexPieces(std::vector<Point2> const& polygon);

} // namespace zet::ifc::geometry
