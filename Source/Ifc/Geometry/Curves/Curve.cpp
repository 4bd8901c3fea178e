#include "Ifc/Geometry/CurvesPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

// Points this close, relative to their size (at least 1), are one: the pieces of a composite curve meet within what
// the file's rounding of trim parameters and radii leaves.
constexpr double samePointTolerance = 1e-6;

bool samePoint(Point2 const& p, Point2 const& q)
{
    double const size = std::max({1.0, std::abs(p[0]), std::abs(p[1]), std::abs(q[0]), std::abs(q[1])});
    double const tolerance = samePointTolerance * size;
    return std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance;
}

} // namespace

void Polyline2::add(Point2 const& p, bool curvedPiece)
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

bool append(GeometryReader& reader, Entity const& curve, bool forward, int depth, Polyline2& out)
{
    ExtractContext const& context = reader.context();
    if (depth >= maxDepth) {
        context.report(curve, "curves are nested deeper than " + std::to_string(maxDepth) + ": left out");
        return false;
    }
    if (!forward) {
        // Read it forwards on its own, then take its pieces from the end.
        Polyline2 piece;
        if (!append(reader, curve, true, depth, piece)) {
            return false;
        }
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
    if (type == "IFCCOMPOSITECURVE") {
        return appendCompositeCurve(reader, curve, depth + 1, out);
    }
    if (type == "IFCTRIMMEDCURVE") {
        return appendTrimmedCurve(reader, curve, out);
    }
    if (type == "IFCCIRCLE" || type == "IFCELLIPSE") {
        return appendConic(reader, curve, out);
    }
    context.report(curve, "a curve of type " + std::string(type) + " cannot be read");
    return false;
}

void appendArc(GeometryReader const& reader, Point2 const& centre, Point2 const& a, Point2 const& b, double radius,
               double start, double sweep, std::optional<Point2> const& end, Polyline2& out)
{
    double const perTurn = static_cast<double>(reader.options().discretization.numberOfCircleSegments(radius));
    // A hair below the exact share, so that a quarter of 64 is 16 and not 17 after rounding of the sweep.
    double const share = std::ceil(perTurn * std::abs(sweep) / (2 * std::numbers::pi) - 1e-9);
    // A whole turn needs a triangle at least to bound an area.
    bool const whole = std::abs(sweep) >= 2 * std::numbers::pi - 1e-9;
    auto const segments = static_cast<std::size_t>(std::clamp(share, whole ? 3.0 : 1.0, 1e6));
    auto const at = [&](double t) {
        double const c = std::cos(t);
        double const s = std::sin(t);
        return Point2{centre[0] + a[0] * c + b[0] * s, centre[1] + a[1] * c + b[1] * s};
    };
    out.add(at(start), false);
    for (std::size_t k = 1; k < segments; ++k) {
        out.add(at(start + sweep * static_cast<double>(k) / static_cast<double>(segments)), true);
    }
    out.add(end.value_or(at(start + sweep)), true);
}

Frame2 readFrame2(GeometryReader& reader, Entity const& owner, std::size_t i)
{
    ExtractContext const& context = reader.context();
    Entity const* const position = context.referenced(
        owner, i, {context.types.axis2Placement2D, context.types.axis2Placement3D}, "Position", false);
    if (position == nullptr) {
        return {};
    }
    Transform const m = reader.placements().axisPlacement(*position);
    return {{m[9], m[10]}, {m[0], m[1]}, {m[3], m[4]}};
}

} // namespace curves

std::optional<Polyline2> readCurve(GeometryReader& reader, Entity const& curve)
{
    Polyline2 result;
    if (!curves::append(reader, curve, true, 0, result)) {
        return std::nullopt;
    }
    if (result.points.size() < 2) {
        reader.context().report(curve, "the curve has fewer than two distinct points");
        return std::nullopt;
    }
    return result;
}

Loop2 closedLoop(Polyline2&& line)
{
    Loop2 loop{std::move(line.points), std::move(line.curved)};
    if (loop.points.size() > 1 && samePoint(loop.points.front(), loop.points.back())) {
        // The last piece ends on the first point: it becomes the closing edge.
        loop.points.pop_back();
    } else if (!loop.points.empty()) {
        loop.curved.push_back(0);
    }
    return loop;
}

std::optional<Loop2> readClosedCurve(GeometryReader& reader, Entity const& curve)
{
    Polyline2 line;
    if (!curves::append(reader, curve, true, 0, line)) {
        return std::nullopt;
    }
    Loop2 loop = closedLoop(std::move(line));
    if (loop.points.size() < 3 || !(std::abs(signedArea(loop)) > 0)) {
        reader.context().report(curve, "the curve bounds no area");
        return std::nullopt;
    }
    return loop;
}

} // namespace zet::ifc::geometry
