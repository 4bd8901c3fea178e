#pragma once

#include "Core/Math/2D/Matrix2D.h"
#include "Core/Math/2D/Point2D.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TexCoord.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>
#include <optional>
#include <vector>

/// Texture coordinates: planar, cylindrical, scale-to-fit and per-face wrapping. `scaleToFit`, the
/// last argument of most operations, normalises the coordinates to the extent of the mapped points.
///
/// Coordinates are computed in doubles and stored as the nearest floats, clamped to the float range: values
/// beyond it, infinities included, become ±3.4028235e38; NaN stays NaN. Every function throws only
/// std::bad_alloc, and what a report handler throws (see `zet::assert::Assert::setHandler`), except
/// `transformCylindricalTextureCoordinates`, which also throws std::out_of_range (below).
namespace zet::generate::draw::textureCoordsCalculateHelper {

/// The frame of a cylindrical mapping, filled by the caller.
struct CylindricalTextureSpace {
    /// Maps a model point into the cylinder's frame: the axis along z, the seam (u = 0) on positive x.
    math::_3d::Matrix matrix;
    /// Kept for the layout hosts share; nothing in this library reads it.
    std::uint64_t reserved = 0;
    /// Factor on the axial coordinate.
    double vScale = 1.0;
    /// Factor on the angular fraction, in the ordinary mode.
    double uScale = 1.0;
    /// Divisor of v in the fitting mode.
    double vFitDivisor = 1.0;
};

/// (x', y') of each point mapped by `matrix`, one per point; with `scaleToFit`, `getScaleToFitTextureCoords`
/// of the points and `matrix`.
ZETDRAW_EXPORT std::vector<TexCoord> getPlanarTextureCoords(std::vector<math::_3d::Point> const& points,
                                                            math::_3d::Matrix matrix, bool scaleToFit);
/// Stores the planar coordinates of the set's vertices, one per vertex; when some are present already, reports
/// "Texture coords already set" (from
/// `zet::generate::draw::textureCoordsCalculateHelper::updateWithPlanarTextureSpace`) and replaces them.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, math::_3d::Matrix const& matrix,
                                                 bool scaleToFit);
/// Stores the planar coordinates of the set's vertices, one per vertex; when some are present already, reports
/// "Texture coords already set" (from
/// `zet::generate::draw::textureCoordsCalculateHelper::updateWithPlanarTextureSpace`) and replaces them.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, math::_3d::Matrix const& matrix,
                                                 bool scaleToFit);
/// Planar coordinates from a texture frame at `origin` with the given x and z directions, the points
/// scaled by (su, sv, 1) before the frame maps them; zero or parallel directions get the replacement axes of
/// the frame constructor (`math::_3d::Matrix`). Reports and replaces as the overload above.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, math::_3d::Point const& origin,
                                                 math::_3d::Vector const& xDirection,
                                                 math::_3d::Vector const& zDirection, double su, double sv,
                                                 bool scaleToFit);
/// Planar coordinates from a texture frame at `origin` with the given x and z directions, the points
/// scaled by (su, sv, 1) before the frame maps them; zero or parallel directions get the replacement axes of
/// the frame constructor (`math::_3d::Matrix`). Reports and replaces as the overload above.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, math::_3d::Point const& origin,
                                                 math::_3d::Vector const& xDirection,
                                                 math::_3d::Vector const& zDirection, double su, double sv,
                                                 bool scaleToFit);

/// u from the angle around the space's axis, v along it. A point on the axis gets u = 0; with `scaleToFit`,
/// a `vFitDivisor` not above the length tolerance gives v = 0.
ZETDRAW_EXPORT TexCoord getCylindricalTextureCoord(math::_3d::Point const& point, CylindricalTextureSpace const& space,
                                                   bool scaleToFit);
/// `getCylindricalTextureCoord` of each point, in order.
ZETDRAW_EXPORT std::vector<TexCoord> getCylindricalTextureCoords(std::vector<math::_3d::Point> const& points,
                                                                 CylindricalTextureSpace const& space,
                                                                 bool scaleToFit);
/// Replaces the set's texture coordinates by the cylindrical ones of its vertices, one per vertex, without a
/// report when some were there.
ZETDRAW_EXPORT void updateWithCylindricalTextureSpace(TriangulatedFaceSetOpenGL& faceSet,
                                                      CylindricalTextureSpace const& space, bool scaleToFit);
/// Replaces the set's texture coordinates by the cylindrical ones of its vertices, one per vertex, without a
/// report when some were there.
ZETDRAW_EXPORT void updateWithCylindricalTextureSpace(PolygonalFaceSetOpenGL& faceSet,
                                                      CylindricalTextureSpace const& space, bool scaleToFit);
/// The coordinate of a cylinder vertex in model units: arc length (times `scale`) and height on the
/// side, plane offsets on the end faces. `axis` is the cylinder's axis, its length the height; a zero or
/// non-finite axis is taken as the direction (0, 0, 0), which gives a side coordinate with v = 0.
ZETDRAW_EXPORT TexCoord generateCylindricalTextureCoordinate(math::_3d::Point const& point,
                                                             math::_3d::Vector const& normal,
                                                             math::_3d::Point const& base,
                                                             math::_3d::Vector const& axis, double scale);
/// The texture-coordinate transformer of generated cylinders: rescales the set's coordinates so that
/// they keep their meaning in model units after `matrix`, vertex i by the side of normal i. Absent when the
/// set has none. With fewer normals than coordinates the rest stay unscaled; with more, throws
/// std::out_of_range ("invalid vector subscript"), the set being const and unchanged. A matrix whose third
/// row is zero takes its direction as (0, 0, 0).
ZETDRAW_EXPORT std::optional<std::vector<TexCoord>>
transformCylindricalTextureCoordinates(PolygonalFaceSetOpenGL const& faceSet, math::_3d::Matrix const& matrix);

/// Maps the points by `matrix` (by the inverse of their plane's frame when absent; the identity when the
/// points fix no plane) and scales the result into the unit square. (0, 0) for every point when the extent
/// has a width or height not above the length tolerance, or not finite; a NaN coordinate does not move the
/// extent, and its own coordinates come out NaN.
ZETDRAW_EXPORT std::vector<TexCoord> getScaleToFitTextureCoords(std::vector<math::_3d::Point> const& points,
                                                                std::optional<math::_3d::Matrix> const& matrix);
/// The 2D texture matrix aligned with the polygon's first edge (the first point that differs from the first
/// by more than the coordinate tolerance), fitted to the unit square with `scaleToFit`. Absent for fewer than
/// three points or all points within the tolerance of the first; when fitting, also for an extent across or
/// along that edge that is not above the length tolerance, not finite, or so small that its reciprocal
/// overflows.
ZETDRAW_EXPORT std::optional<math::_2d::Matrix> getTextureCoordsMatrixFromPolygon(
    std::vector<math::_2d::Point> const& points, bool scaleToFit);

/// Rebuilds the set with its own vertex copies per loop entry and a planar mapping per face; the result
/// has no normals, sharp edges, default reference axes and no transformer, and one coordinate per vertex.
/// Reports "Texture coords already set" when some were present (from
/// `zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures`, as the next report). A
/// face of fewer than three outer indices is dropped with its vertices silently; a face with an index (outer
/// or inner) at or beyond the vertex count is dropped and reported once per face ("Face refers to a vertex
/// that does not exist; face skipped"). Fitting a face whose outline has no usable width or height gives
/// (0, 0) to all its vertices, holes included.
ZETDRAW_EXPORT void updateWithWrappingTextures(PolygonalFaceSetOpenGL& faceSet, bool scaleToFit);

} // namespace zet::generate::draw::textureCoordsCalculateHelper
