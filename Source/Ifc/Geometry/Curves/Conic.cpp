/*
 * Reads circles and ellipses into one form, a frame with two semi-axes, and draws them through the
 * shared appendArc. A whole conic is the arc from angle 0 through one full turn; appendConicArc
 * also takes any other start and sweep.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"

#include <algorithm>
#include <numbers>

namespace zet::ifc::geometry::curves {

std::optional<Conic> readConic(GeometryReader& reader, Entity const& conic)
{
    // IfcCircle(Position, Radius), IfcEllipse(Position, SemiAxis1, SemiAxis2)
    bool const circle = reader.isType(conic, "IFCCIRCLE");
    if (!circle && !reader.isType(conic, "IFCELLIPSE")) {
        reader.context().report(conic, "a conic of type " + reader.context().shownTypeName(conic) + " cannot be read");
        return std::nullopt;
    }
    auto const a = readPositiveLength(reader, conic, 1, circle ? "Radius" : "SemiAxis1");
    // A circle's radius serves as both semi-axes, so the drawing code need not tell the two types
    // apart.
    auto const b = circle ? a : readPositiveLength(reader, conic, 2, "SemiAxis2");
    if (!a || !b) {
        return std::nullopt;
    }
    return Conic{readFrame(reader, conic, 0), *a, *b};
}

bool appendConicArc(GeometryReader const& reader, Conic const& conic, double start, double sweep,
                    std::optional<Vector3> const& end, CurvePoints& out)
{
    Frame const& f = conic.frame;
    double const a = conic.semiAxis1;
    double const b = conic.semiAxis2;
    // The larger semi-axis sets the number of pieces for the whole ellipse.
    return appendArc(reader, f.origin, {f.x[0] * a, f.x[1] * a, f.x[2] * a}, {f.y[0] * b, f.y[1] * b, f.y[2] * b},
                     std::max(a, b), start, sweep, end, out);
}

bool appendConic(GeometryReader& reader, Entity const& conic, CurvePoints& out)
{
    auto const c = readConic(reader, conic);
    if (!c) {
        return false;
    }
    Frame const& f = c->frame;
    double const a = c->semiAxis1;
    // Passed as the end point so that the conic closes exactly on its start: the sine of a rounded
    // full turn is not quite zero.
    Vector3 const first{f.origin[0] + f.x[0] * a, f.origin[1] + f.x[1] * a, f.origin[2] + f.x[2] * a};
    if (!appendConicArc(reader, *c, 0, 2 * std::numbers::pi, first, out)) {
        reader.context().report(conic, "the conic's position or size is too large to be drawn");
        return false;
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
