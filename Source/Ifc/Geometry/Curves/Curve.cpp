/*
 * Turns a curve entity into a chain of points with one flag per piece, telling whether the piece
 * stands for part of a bend. readCurve and readClosedCurve start append on an empty chain at depth
 * 0, and append picks the reader by type name. Those readers put their points in through
 * CurvePoints::add, which joins one piece to the next. When a reader fails, the chain may be
 * partly filled and is dropped. closedLoop then makes a flat loop of the chain by leaving out Z.
 */
#include "Ifc/Geometry/CountPrivate.h"
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

// Points this close, relative to their size (at least 1), are one: the pieces of a composite curve meet within what
// the file's rounding of trim parameters and radii leaves.
constexpr double samePointTolerance = 1e-7;

bool samePoint(Vector3 const& p, Vector3 const& q)
{
    // The largest coordinate of either point sets the scale: at 5000 the tolerance is 5e-4, and
    // near the origin it stays at 1e-7.
    double size = 1.0;
    for (int k = 0; k < 3; ++k) {
        size = std::max({size, std::abs(p[k]), std::abs(q[k])});
    }
    double const tolerance = samePointTolerance * size;
    return std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
           std::abs(p[2] - q[2]) <= tolerance;
}

} // namespace

// Keeps `curved` one shorter than `points`: curved[i] belongs to the piece from points[i] to
// points[i + 1]. A point that repeats the last one is dropped with its flag, so adjoining curves
// may both add their shared end.
void CurvePoints::add(Vector3 const& p, bool curvedPiece)
{
    if (!points.empty()) {
        if (samePoint(points.back(), p)) {
            return;
        }
        curved.push_back(curvedPiece ? 1 : 0);
    }
    points.push_back(p);
}

namespace curves {

bool append(GeometryReader& reader, Entity const& curve, bool forward, int depth, CurvePoints& out)
{
    ExtractContext const& context = reader.context();
    if (depth >= maxDepth) {
        context.report(curve, "curves are nested deeper than " + std::to_string(maxDepth) + ": left out");
        return false;
    }
    if (!forward) {
        // Read it forwards on its own, then take its pieces from the end.
        CurvePoints piece;
        if (!append(reader, curve, true, depth, piece)) {
            return false;
        }
        // Going backwards, the piece that arrives at points[i] is the one that left it, hence
        // curved[i]. With three points, the piece from 2 to 1 takes curved[1] and that from 1 to 0
        // takes curved[0]; the last point has no flag and is added as straight.
        for (std::size_t i = piece.points.size(); i-- > 0;) {
            out.add(piece.points[i], i < piece.curved.size() && piece.curved[i] != 0);
        }
        return true;
    }
    if (curve.complex) {
        context.report(curve, "a complex instance as a curve cannot be read");
        return false;
    }
    std::string_view const type = context.typeName(curve);
    if (type == "IFCPOLYLINE") {
        return appendPolyline(reader, curve, out);
    }
    if (type == "IFCINDEXEDPOLYCURVE") {
        return appendIndexedPolyCurve(reader, curve, out);
    }
    if (type == "IFCCOMPOSITECURVE" || type == "IFCCOMPOSITECURVEONSURFACE") {
        return appendCompositeCurve(reader, curve, depth + 1, out);
    }
    if (type == "IFCTRIMMEDCURVE") {
        return appendTrimmedCurve(reader, curve, out);
    }
    if (type == "IFCBSPLINECURVEWITHKNOTS" || type == "IFCRATIONALBSPLINECURVEWITHKNOTS") {
        return appendBSplineCurve(reader, curve, out);
    }
    if (type == "IFCCIRCLE" || type == "IFCELLIPSE") {
        return appendConic(reader, curve, out);
    }
    context.report(curve, "a curve of type " + shortenedText(type) + " cannot be read");
    return false;
}

bool appendArc(GeometryReader const& reader, Vector3 const& centre, Vector3 const& a, Vector3 const& b, double radius,
               double start, double sweep, std::optional<Vector3> const& end, CurvePoints& out)
{
    auto const finite = [](Vector3 const& v) { return std::isfinite(v[0] + v[1] + v[2]); };
    if (!std::isfinite(start) || !std::isfinite(sweep) || !finite(centre) || !finite(a) || !finite(b)) {
        return false;
    }
    double const perTurn = static_cast<double>(reader.discretization().numberOfCircleSegments(radius));
    // A whole turn needs a triangle at least to bound an area.
    bool const whole = std::abs(sweep) >= 2 * std::numbers::pi - 1e-9;
    // A hair below the exact share, so that a quarter of 64 is 16 and not 17 after rounding of the sweep.
    auto const segments =
        boundedCount(perTurn * std::abs(sweep) / (2 * std::numbers::pi) - 1e-9, whole ? 3 : 1, 1000000);
    if (!segments) {
        return false;
    }
    auto const at = [&](double t) {
        double const c = std::cos(t);
        double const s = std::sin(t);
        return Vector3{centre[0] + a[0] * c + b[0] * s, centre[1] + a[1] * c + b[1] * s,
                       centre[2] + a[2] * c + b[2] * s};
    };
    // This flag counts only when the chain already ends somewhere else: the gap is then bridged by
    // a straight piece.
    out.add(at(start), false);
    for (std::size_t k = 1; k < *segments; ++k) {
        out.add(at(start + sweep * static_cast<double>(k) / static_cast<double>(*segments)), true);
    }
    // A given end point is used as it stands, so the arc meets it without the rounding of the sine
    // and cosine.
    out.add(end.value_or(at(start + sweep)), true);
    return true;
}

Frame readFrame(GeometryReader& reader, Entity const& owner, std::size_t i)
{
    ExtractContext const& context = reader.context();
    Entity const* const position = context.referenced(
        owner, i, {context.types.axis2Placement2D, context.types.axis2Placement3D}, "Position", false);
    if (position == nullptr) {
        return {};
    }
    // The transform holds the X axis in 0 to 2, the Y axis in 3 to 5 and the origin in 9 to 11.
    Transform const m = reader.placements().axisPlacement(*position);
    return {{m[9], m[10], m[11]}, {m[0], m[1], m[2]}, {m[3], m[4], m[5]}};
}

} // namespace curves

std::optional<CurvePoints> readCurve(GeometryReader& reader, Entity const& curve)
{
    CurvePoints result;
    if (!curves::append(reader, curve, true, 0, result)) {
        return std::nullopt;
    }
    if (result.points.size() < 2) {
        reader.context().report(curve, "the curve has fewer than two distinct points");
        return std::nullopt;
    }
    return result;
}

Loop2 closedLoop(CurvePoints const& line)
{
    Loop2 loop;
    std::size_t n = line.points.size();
    // The last piece ends on the first point: it becomes the closing edge.
    bool const closes = n > 1 && samePoint(line.points.front(), line.points.back());
    n -= closes ? 1 : 0;
    loop.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        loop.points.push_back({line.points[i][0], line.points[i][1]});
    }
    // A square drawn as five points, the last on the first, keeps four points and all four flags,
    // the last for the closing edge.
    loop.curved.assign(line.curved.begin(),
                       line.curved.begin() + static_cast<std::ptrdiff_t>(std::min(n, line.curved.size())));
    // An open chain of four points has only three flags; the closing edge added here is straight.
    loop.curved.resize(n, 0);
    return loop;
}

std::optional<Loop2> readClosedCurve(GeometryReader& reader, Entity const& curve)
{
    CurvePoints line;
    if (!curves::append(reader, curve, true, 0, line)) {
        return std::nullopt;
    }
    Loop2 loop = closedLoop(line);
    // Written as a negation so that an area that is NaN is refused too.
    if (loop.points.size() < 3 || !(std::abs(signedArea(loop)) > 0)) {
        reader.context().report(curve, "the curve bounds no area");
        return std::nullopt;
    }
    return loop;
}

} // namespace zet::ifc::geometry
