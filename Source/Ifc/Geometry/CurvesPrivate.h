#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cstdint>
#include <optional>
#include <vector>

// The 2D curves that bound profiles, cut into straight pieces by GeometryOptions::discretization: one unit per kind in
// Geometry/Curves/, dispatched by Curves/Curve.cpp.
namespace zet::ifc::geometry {

/// A curve of a profile's plane cut into straight pieces, first point to last, with per piece whether it
/// approximates a curve (so that sides built on it are round there).
struct Polyline2 {
    /// The points in order; consecutive points never coincide.
    std::vector<Point2> points;
    /// curved[i] is 1 when the piece points[i] → points[i + 1] is part of an arc; one fewer than points (none when
    /// there are no points).
    std::vector<std::uint8_t> curved;

    /// Appends `p`, the end of a piece from the last point, curved or not; a point that coincides with the last one
    /// (within a millionth of the coordinates' size) is dropped, so that pieces of a composite curve join.
    void add(Point2 const& p, bool curvedPiece);
};

/// The points of a bounded 2D curve: IfcPolyline, IfcIndexedPolyCurve, IfcCompositeCurve, IfcTrimmedCurve of an
/// IfcCircle, IfcEllipse or IfcLine, or a whole IfcCircle or IfcEllipse (from parameter 0 round once). Nothing,
/// reported with the id of the faulty instance, for other kinds, faults, or fewer than two distinct points.
[[nodiscard]] std::optional<Polyline2> readCurve(GeometryReader& reader, Entity const& curve);

/// A closed curve of the kinds readCurve reads as a loop, wound as the file has it: its last point dropped when it
/// repeats the first, a straight closing edge when it does not. Nothing, reported, when the curve cannot be read or
/// bounds no area (fewer than three points, zero area).
[[nodiscard]] std::optional<Loop2> readClosedCurve(GeometryReader& reader, Entity const& curve);

/// `line` as a loop: its last point dropped when it repeats the first (that piece becomes the closing edge), a
/// straight closing edge when it does not.
[[nodiscard]] Loop2 closedLoop(Polyline2&& line);

namespace curves {

/// Most levels of curves in curves (composite curves of composite curves, trimmed curves) followed.
inline constexpr int maxDepth = 16;

/// Appends `curve` (any kind readCurve reads) to `out`: reversed when `forward` is false; `depth` counts the levels
/// of curves in curves. False, reported, when it cannot; `out` may then hold part of it.
bool append(GeometryReader& reader, Entity const& curve, bool forward, int depth, Polyline2& out);

/// Appends the arc p(t) = centre + a·cos t + b·sin t for t from `start` over `sweep` (radians, negative: clockwise)
/// in max(1, segments per full turn of `radius` · |sweep| / 2π) pieces, all curved; the first point is appended too,
/// the end point is `end` when given (so that an arc ends exactly where the file says).
void appendArc(GeometryReader const& reader, Point2 const& centre, Point2 const& a, Point2 const& b, double radius,
               double start, double sweep, std::optional<Point2> const& end, Polyline2& out);

/// The frame of a conic's Position (IfcAxis2Placement2D, or the plane part of an IfcAxis2Placement3D): origin, x and
/// y axes; the identity when it cannot be read (reported).
struct Frame2 {
    Point2 origin{0, 0}; ///< Location
    Point2 x{1, 0};      ///< first axis
    Point2 y{0, 1};      ///< second axis
};
/// The Frame2 of the placement at attribute i of `owner`.
[[nodiscard]] Frame2 readFrame2(GeometryReader& reader, Entity const& owner, std::size_t i);

/// IfcPolyline(Points).
bool appendPolyline(GeometryReader& reader, Entity const& polyline, Polyline2& out);
/// IfcIndexedPolyCurve(Points, Segments, SelfIntersect).
bool appendIndexedPolyCurve(GeometryReader& reader, Entity const& curve, Polyline2& out);
/// IfcCompositeCurve(Segments, SelfIntersect) of IfcCompositeCurveSegment(Transition, SameSense, ParentCurve).
bool appendCompositeCurve(GeometryReader& reader, Entity const& curve, int depth, Polyline2& out);
/// IfcTrimmedCurve(BasisCurve, Trim1, Trim2, SenseAgreement, MasterRepresentation).
bool appendTrimmedCurve(GeometryReader& reader, Entity const& curve, Polyline2& out);
/// A whole IfcCircle(Position, Radius) or IfcEllipse(Position, SemiAxis1, SemiAxis2), counter-clockwise in its frame.
bool appendConic(GeometryReader& reader, Entity const& conic, Polyline2& out);

/// The shape of an IfcCircle or IfcEllipse: its frame and semi-axes (equal for a circle).
struct Conic {
    Frame2 frame;     ///< Position
    double semiAxis1; ///< along frame.x
    double semiAxis2; ///< along frame.y
};
/// The Conic of an IfcCircle or IfcEllipse; nothing, reported, when its axes are not positive lengths or it is of
/// another kind.
[[nodiscard]] std::optional<Conic> readConic(GeometryReader& reader, Entity const& conic);
/// Appends the piece of `conic` from parameter `start` over `sweep` (radians).
void appendConicArc(GeometryReader const& reader, Conic const& conic, double start, double sweep,
                    std::optional<Point2> const& end, Polyline2& out);

} // namespace curves

} // namespace zet::ifc::geometry
