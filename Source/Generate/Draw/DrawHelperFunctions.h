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

// Every function here throws only std::bad_alloc, and what a report handler throws (see
// `zet::assert::Assert::setHandler`).

/// True when the closed polygon's signed area is not negative (y up): a zero or NaN area counts as
/// counter-clockwise. Fewer than three points answer false with one report "We need at least three points!"
/// (from `zet::generate::draw::tryPointListPolygonHasOrientation`).
ZETDRAW_EXPORT bool isCounterClockwisePolygon(std::vector<math::_2d::Point> const& points);
/// True when the closed polygon's signed area is negative (y up). Fewer than three points answer false with
/// one report "We need at least three points!" (from `zet::generate::draw::tryPointListPolygonHasOrientation`).
ZETDRAW_EXPORT bool isClockwisePolygon(std::vector<math::_2d::Point> const& points);

/// Gives every vertex a normal, averaged (soft) or split per face (sharp, as `sharpEdges` says): one per
/// vertex, the copies made for sharp edges included; a vertex no triangle uses gets (0, 0, 0). Leaves a set
/// whose normals are present (of any length) untouched.
///
/// A triangle with an index at or beyond the vertex count is skipped and reported once per triangle ("invalid
/// face", from `zet::generate::draw::calculateNormals`): it contributes no normal and keeps its indices. A
/// degenerate triangle, or one with NaN or infinite corners, gets the zero normal; every normal comes out
/// finite. With sharp edges, texture coordinates one per vertex are extended with the coordinate of each
/// vertex copied; a list of another length is left as it is.
ZETDRAW_EXPORT void calculateNormals(TriangulatedFaceSetOpenGL& faceSet);
/// Recomputes every vertex normal, averaged (soft) or split per face (sharp, as `sharpEdges` says): unlike
/// the triangulated overload it replaces normals already there, whatever their length, with one per vertex
/// (copies included); a vertex no usable face reaches gets (0, 0, 0). A face's normal is that of its first
/// three outer-loop corners.
///
/// A face of fewer than three outer indices, or with any index (outer or inner) at or beyond the vertex
/// count, is skipped whole and reported once per face ("invalid face", from
/// `zet::generate::draw::calculateNormals`): it contributes no normal and its loops stay as they are.
/// Degenerate or non-finite corners give the zero normal; every normal comes out finite. Texture coordinates
/// under sharp edges: as for the triangulated overload.
ZETDRAW_EXPORT void calculateNormals(PolygonalFaceSetOpenGL& faceSet);

/// The open mantle of a cylinder from `origin` to `origin + axis`: two rings of vertices, one
/// quadrilateral per segment, outward normals, cylindrical texture coordinates and their transformer.
///
/// Bad input is reported (from `zet::generate::draw::generateNonCappedCylinder`) and the tube generated all
/// the same: an axis whose length is not above the length tolerance (NaN included) reports "Scaled axis needs
/// to be non-zero", a finite one also "Division by zero" (from `zet::math::_3d::Vector::operator /`) and
/// builds the tube upward along z from `origin`, |axis| high; a radius whose magnitude is not above the length
/// tolerance (NaN included) reports "Radius needs to be non-zero", the normals staying the radial directions.
/// A discretization answering more than 2^31 - 1 segments reports "Too many segments for 32-bit vertex
/// indices" and gives a set without vertices and faces (texture coordinates present and empty, transformer
/// installed), as zero segments do without a report. NaN or infinite values go through the arithmetic into
/// the vertices and texture coordinates; counts and indices stay those of good input.
ZETDRAW_EXPORT PolygonalFaceSetOpenGL generateNonCappedCylinder(double radius, math::_3d::Vector const& axis,
                                                                math::CurveDiscretization discretization,
                                                                math::_3d::Point const& origin);

/// Computes both sets' normals (`calculateNormals`, each by its own `sharpEdges`, with its reports), then
/// appends the second set's faces to the first with the vertices and normals they use, each vertex copied
/// once, in order of first use. The first set ends soft-edged, its own faces, vertices and normals first, as
/// its normal calculation left them, and its transformer kept; the second set stays as its normal
/// calculation left it.
///
/// An index at or beyond the second set's vertex count is left out of its loop without a report (a face
/// skipped by the normal calculation is appended all the same). When the first set has texture coordinates,
/// each copied vertex gets its coordinate from the second set, or (0, 0) where the second set has none for
/// it; when only the second set has them, none are carried. The same set passed twice gets its normals and
/// `sharpEdges` false, and nothing is appended.
ZETDRAW_EXPORT void mergeSharpAndSoftEdgeFaceSet(PolygonalFaceSetOpenGL& first, PolygonalFaceSetOpenGL& second);

} // namespace zet::generate::draw
