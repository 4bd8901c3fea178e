/*
 * Draws a B-spline curve as a chain of points: the spline chooses its sample parameters, asking
 * piecesForTurn how many pieces a bend of a given radius and angle takes.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/Surfaces/SurfacePrivate.h"

#include <numbers>

namespace zet::ifc::geometry::curves {

std::size_t piecesForTurn(GeometryReader const& reader, double radius, double angle)
{
    double const perTurn = static_cast<double>(reader.discretization().numberOfCircleSegments(radius));
    return static_cast<std::size_t>(std::clamp(std::ceil(perTurn * angle / (2 * std::numbers::pi) - 1e-9), 1.0, 1e5));
}

bool appendBSplineCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out)
{
    std::optional<BSplineCurve> const spline = readBSplineCurve(reader, curve);
    if (!spline) {
        return false;
    }
    // Pieces of a degree 1 spline are the curve itself, so they are not marked as curved.
    bool const straight = spline->degree == 1;
    for (double const t : spline->samples([&](double r, double a) { return piecesForTurn(reader, r, a); })) {
        out.add(spline->at(t), !straight);
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
