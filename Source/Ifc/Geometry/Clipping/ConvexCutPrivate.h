#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <array>
#include <span>

namespace zet::ifc::geometry {

/// An oriented plane: the points x with dot(normal, x) = offset; `normal` of unit length points to its positive side.
struct Plane {
    Vector3 normal;    ///< unit normal
    double offset = 0; ///< dot(normal, x) of its points
};

/// A mesh cut in two by a convex region.
struct ConvexCut {
    Mesh outside;       ///< the mesh less the region
    Mesh inside;        ///< the mesh within the region
    bool sealed = true; ///< false when the cut through a closed mesh could not be closed: both parts are then open
};

/// Cuts `mesh` by the convex region on the positive side of every plane of `region` (an empty list: all of space).
/// Each face is split along the planes with its holes; where the mesh is closed, the section through it on each
/// plane is added to both parts as cap faces (outer loops and holes found by nesting, facing out of each part), so
/// that both stay closed. Points within a small distance of a plane (relative to the mesh's size) count as on it;
/// a face lying in a plane goes to the part its normal faces away from. Points of equal coordinates are merged first.
/// Never throws; faces it cannot split cleanly (not planar enough to have a direction along the cut) are cut loop by
/// loop, and closedness, as `sealed` says, is then checked from the edges.
[[nodiscard]] ConvexCut cutByConvexRegion(Mesh const& mesh, std::span<Plane const> region);

/// Puts into every edge of `mesh` that lies in `plane` (both ends within `tolerance` of it) the points of the mesh's
/// loops on the plane that lie on the edge (within `tolerance`), in order along it: where two meshes cut apart are
/// joined again along the plane, each edge then meets its twin.
void insertPointsAlongPlane(Mesh& mesh, Plane const& plane, double tolerance);

/// Where `q` lies against the closed polygon `polygon` (any winding): 1 inside, -1 outside, 0 within `tolerance` of
/// its boundary.
[[nodiscard]] int locateInPolygon(std::array<double, 2> const& q, std::span<std::array<double, 2> const> polygon,
                                  double tolerance);

} // namespace zet::ifc::geometry
