#pragma once

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/CurveDiscretization.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <vector>

namespace zet::generate::draw {

/// True when the closed polygon's signed area is not negative (y up); false, with a report, for fewer than three points.
ZETDRAW_EXPORT bool isCounterClockwisePolygon(std::vector<math::_2d::Point> const& points);
/// True when the closed polygon's signed area is negative (y up); false, with a report, for fewer than three points.
ZETDRAW_EXPORT bool isClockwisePolygon(std::vector<math::_2d::Point> const& points);

/// Gives every vertex a normal, averaged (soft) or split per face (sharp, as `sharpEdges` says); leaves a
/// set whose normals are present untouched.
ZETDRAW_EXPORT void calculateNormals(TriangulatedFaceSetOpenGL& faceSet);
/// Recomputes every vertex normal, averaged (soft) or split per face (sharp, as `sharpEdges` says).
ZETDRAW_EXPORT void calculateNormals(PolygonalFaceSetOpenGL& faceSet);

/// The open mantle of a cylinder from `origin` to `origin + axis`: two rings of vertices, one
/// quadrilateral per segment, outward normals, cylindrical texture coordinates and their transformer.
ZETDRAW_EXPORT PolygonalFaceSetOpenGL generateNonCappedCylinder(double radius, math::_3d::Vector const& axis,
                                                                math::CurveDiscretization discretization,
                                                                math::_3d::Point const& origin);

/// Computes both sets' normals, then appends the second set's faces with the vertices and normals they
/// use to the first, which ends soft-edged. The two sets must be different objects.
ZETDRAW_EXPORT void mergeSharpAndSoftEdgeFaceSet(PolygonalFaceSetOpenGL& first, PolygonalFaceSetOpenGL& second);

} // namespace zet::generate::draw
