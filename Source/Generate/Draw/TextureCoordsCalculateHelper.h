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

/// (x', y') of each point mapped by `matrix`; with `scaleToFit`, `getScaleToFitTextureCoords` of the points.
ZETDRAW_EXPORT std::vector<TexCoord> getPlanarTextureCoords(std::vector<math::_3d::Point> const& points,
                                                            math::_3d::Matrix matrix, bool scaleToFit);
/// Stores the planar coordinates of the set's vertices; reports "Texture coords already set" and
/// replaces them when present.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, math::_3d::Matrix const& matrix,
                                                 bool scaleToFit);
/// Stores the planar coordinates of the set's vertices; reports "Texture coords already set" and
/// replaces them when present.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, math::_3d::Matrix const& matrix,
                                                 bool scaleToFit);
/// Planar coordinates from a texture frame at `origin` with the given x and z directions, the points
/// scaled by (su, sv, 1) before the frame maps them.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(TriangulatedFaceSetOpenGL& faceSet, math::_3d::Point const& origin,
                                                 math::_3d::Vector const& xDirection,
                                                 math::_3d::Vector const& zDirection, double su, double sv,
                                                 bool scaleToFit);
/// Planar coordinates from a texture frame at `origin` with the given x and z directions, the points
/// scaled by (su, sv, 1) before the frame maps them.
ZETDRAW_EXPORT void updateWithPlanarTextureSpace(PolygonalFaceSetOpenGL& faceSet, math::_3d::Point const& origin,
                                                 math::_3d::Vector const& xDirection,
                                                 math::_3d::Vector const& zDirection, double su, double sv,
                                                 bool scaleToFit);

/// u from the angle around the space's axis, v along it.
ZETDRAW_EXPORT TexCoord getCylindricalTextureCoord(math::_3d::Point const& point, CylindricalTextureSpace const& space,
                                                   bool scaleToFit);
/// `getCylindricalTextureCoord` of each point, in order.
ZETDRAW_EXPORT std::vector<TexCoord> getCylindricalTextureCoords(std::vector<math::_3d::Point> const& points,
                                                                 CylindricalTextureSpace const& space,
                                                                 bool scaleToFit);
/// Replaces the set's texture coordinates by the cylindrical ones of its vertices, silently.
ZETDRAW_EXPORT void updateWithCylindricalTextureSpace(TriangulatedFaceSetOpenGL& faceSet,
                                                      CylindricalTextureSpace const& space, bool scaleToFit);
/// Replaces the set's texture coordinates by the cylindrical ones of its vertices, silently.
ZETDRAW_EXPORT void updateWithCylindricalTextureSpace(PolygonalFaceSetOpenGL& faceSet,
                                                      CylindricalTextureSpace const& space, bool scaleToFit);
/// The coordinate of a cylinder vertex in model units: arc length (times `scale`) and height on the
/// side, plane offsets on the end faces. `axis` is the cylinder's axis, its length the height.
ZETDRAW_EXPORT TexCoord generateCylindricalTextureCoordinate(math::_3d::Point const& point,
                                                             math::_3d::Vector const& normal,
                                                             math::_3d::Point const& base,
                                                             math::_3d::Vector const& axis, double scale);
/// The texture-coordinate transformer of generated cylinders: rescales the set's coordinates so that
/// they keep their meaning in model units after `matrix`. Absent when the set has none.
ZETDRAW_EXPORT std::optional<std::vector<TexCoord>>
transformCylindricalTextureCoordinates(PolygonalFaceSetOpenGL const& faceSet, math::_3d::Matrix const& matrix);

/// Maps the points by `matrix` (by the inverse of their plane's frame when absent) and scales the result
/// into the unit square; (0, 0) for every point when the extent has no width or height.
ZETDRAW_EXPORT std::vector<TexCoord> getScaleToFitTextureCoords(std::vector<math::_3d::Point> const& points,
                                                                std::optional<math::_3d::Matrix> const& matrix);
/// The 2D texture matrix aligned with the polygon's first edge, fitted to the unit square with
/// `scaleToFit`; absent for fewer than three points, coincident points, or points on one line when fitting.
ZETDRAW_EXPORT std::optional<math::_2d::Matrix> getTextureCoordsMatrixFromPolygon(
    std::vector<math::_2d::Point> const& points, bool scaleToFit);

/// Rebuilds the set with its own vertex copies per loop entry and a planar mapping per face; the result
/// has no normals, sharp edges and no transformer. Reports "Texture coords already set" when present.
ZETDRAW_EXPORT void updateWithWrappingTextures(PolygonalFaceSetOpenGL& faceSet, bool scaleToFit);

} // namespace zet::generate::draw::textureCoordsCalculateHelper
