#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The curves that bound profiles and guide sweeps, cut into straight pieces by GeometryOptions::discretization: one
// unit per kind in Geometry/Curves/, dispatched by Curves/Curve.cpp. Points are kept in 3D (a 2D point has z 0), so
// that the same readers serve a profile's plane and a directrix in space.
namespace zet::ifc::geometry {

/// A curve cut into straight pieces, first point to last, with per piece whether it approximates a curve (so that
/// sides built on it are round there).
struct CurvePoints {
    /// The points in order; consecutive points never coincide.
    std::vector<Vector3> points;
    /// curved[i] is 1 when the piece points[i] → points[i + 1] is part of an arc; one fewer than points (none when
    /// there are no points).
    std::vector<std::uint8_t> curved;

    /// Appends `p`, the end of a piece from the last point, curved or not; a point that coincides with the last one
    /// (within a ten-millionth of the coordinates' size, at least 1) is dropped, so that pieces of a composite curve
    /// join.
    void add(Vector3 const& p, bool curvedPiece);
};

/// The points of a bounded curve: IfcPolyline, IfcIndexedPolyCurve (2D or 3D points, line and arc segments),
/// IfcBSplineCurveWithKnots and IfcRationalBSplineCurveWithKnots, IfcCompositeCurve (and
/// IfcCompositeCurveOnSurface) of IfcCompositeCurveSegment of these, IfcTrimmedCurve of an
/// IfcCircle, IfcEllipse or IfcLine (of other curves: the chord between trimming points, reported), or a whole
/// IfcCircle or IfcEllipse (from parameter 0 round once). Nothing, reported with the id of the faulty instance, for
/// other kinds, faults, or fewer than two distinct points.
[[nodiscard]] std::optional<CurvePoints> readCurve(GeometryReader& reader, Entity const& curve);

/// A closed curve of the kinds readCurve reads as a loop of the profile plane (z dropped), wound as the file has it:
/// its last point dropped when it repeats the first, a straight closing edge when it does not. Nothing, reported,
/// when the curve cannot be read or bounds no area (fewer than three points, zero area).
[[nodiscard]] std::optional<Loop2> readClosedCurve(GeometryReader& reader, Entity const& curve);

/// `line` as a loop of the plane (z dropped): its last point dropped when it repeats the first (that piece becomes
/// the closing edge), a straight closing edge when it does not.
[[nodiscard]] Loop2 closedLoop(CurvePoints const& line);

namespace curves {

/// Most levels of curves in curves (composite curves of composite curves, trimmed curves) followed.
inline constexpr int maxDepth = 16;

/// Appends `curve` (any kind readCurve reads) to `out`: reversed when `forward` is false; `depth` counts the levels
/// of curves in curves. False, reported, when it cannot; `out` may then hold part of it.
bool append(GeometryReader& reader, Entity const& curve, bool forward, int depth, CurvePoints& out);

/// Appends the arc p(t) = centre + a·cos t + b·sin t for t from `start` over `sweep` (radians, negative: clockwise)
/// in max(1, segments per full turn of `radius` · |sweep| / 2π) pieces (3 at least for a whole turn), all curved; the
/// first point is appended too, the end point is `end` when given (so that an arc ends exactly where the file says).
/// False, with nothing appended, when the start, the sweep or the frame is not finite (huge file values).
[[nodiscard]] bool appendArc(GeometryReader const& reader, Vector3 const& centre, Vector3 const& a, Vector3 const& b,
                             double radius, double start, double sweep, std::optional<Vector3> const& end,
                             CurvePoints& out);

/// The frame of a conic's Position (IfcAxis2Placement2D or IfcAxis2Placement3D): origin, x and y axes.
struct Frame {
    Vector3 origin{0, 0, 0}; ///< Location
    Vector3 x{1, 0, 0};      ///< first axis
    Vector3 y{0, 1, 0};      ///< second axis
};
/// The Frame of the placement at attribute i of `owner`; the identity when it cannot be read (reported).
[[nodiscard]] Frame readFrame(GeometryReader& reader, Entity const& owner, std::size_t i);

/// IfcBSplineCurveWithKnots / IfcRationalBSplineCurveWithKnots, from its first parameter to its last, each knot span
/// cut as finely as the chord rule asks for the turn of its control polygon.
bool appendBSplineCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out);
/// Pieces of the chord rule for an arc of `radius` turning through `angle` radians (1 at least).
[[nodiscard]] std::size_t piecesForTurn(GeometryReader const& reader, double radius, double angle);
/// IfcPolyline(Points).
bool appendPolyline(GeometryReader& reader, Entity const& polyline, CurvePoints& out);
/// IfcIndexedPolyCurve(Points, Segments, SelfIntersect).
bool appendIndexedPolyCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out);
/// IfcCompositeCurve(Segments, SelfIntersect) of IfcCompositeCurveSegment(Transition, SameSense, ParentCurve).
bool appendCompositeCurve(GeometryReader& reader, Entity const& curve, int depth, CurvePoints& out);
/// IfcTrimmedCurve(BasisCurve, Trim1, Trim2, SenseAgreement, MasterRepresentation).
bool appendTrimmedCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out);
/// A whole IfcCircle(Position, Radius) or IfcEllipse(Position, SemiAxis1, SemiAxis2), counter-clockwise in its frame.
bool appendConic(GeometryReader& reader, Entity const& conic, CurvePoints& out);

/// The shape of an IfcCircle or IfcEllipse: its frame and semi-axes (equal for a circle).
struct Conic {
    Frame frame;      ///< Position
    double semiAxis1; ///< along frame.x
    double semiAxis2; ///< along frame.y
};
/// The Conic of an IfcCircle or IfcEllipse; nothing, reported, when its axes are not positive lengths or it is of
/// another kind.
[[nodiscard]] std::optional<Conic> readConic(GeometryReader& reader, Entity const& conic);
/// Appends the piece of `conic` from parameter `start` over `sweep` (radians), as appendArc does, ending at `end` when
/// given. False, with nothing appended, as appendArc.
[[nodiscard]] bool appendConicArc(GeometryReader const& reader, Conic const& conic, double start, double sweep,
                                  std::optional<Vector3> const& end, CurvePoints& out);

} // namespace curves

} // namespace zet::ifc::geometry
