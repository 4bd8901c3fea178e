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
        reader.context().report(conic,
                                "a conic of type " + std::string(reader.context().typeName(conic)) + " cannot be read");
        return std::nullopt;
    }
    auto const a = readPositiveLength(reader, conic, 1, circle ? "Radius" : "SemiAxis1");
    auto const b = circle ? a : readPositiveLength(reader, conic, 2, "SemiAxis2");
    if (!a || !b) {
        return std::nullopt;
    }
    return Conic{readFrame2(reader, conic, 0), *a, *b};
}

void appendConicArc(GeometryReader const& reader, Conic const& conic, double start, double sweep,
                    std::optional<Point2> const& end, Polyline2& out)
{
    Frame2 const& f = conic.frame;
    appendArc(reader, f.origin, {f.x[0] * conic.semiAxis1, f.x[1] * conic.semiAxis1},
              {f.y[0] * conic.semiAxis2, f.y[1] * conic.semiAxis2}, std::max(conic.semiAxis1, conic.semiAxis2), start,
              sweep, end, out);
}

bool appendConic(GeometryReader& reader, Entity const& conic, Polyline2& out)
{
    auto const c = readConic(reader, conic);
    if (!c) {
        return false;
    }
    Frame2 const& f = c->frame;
    Point2 const first{f.origin[0] + f.x[0] * c->semiAxis1, f.origin[1] + f.x[1] * c->semiAxis1};
    appendConicArc(reader, *c, 0, 2 * std::numbers::pi, first, out);
    return true;
}

} // namespace zet::ifc::geometry::curves
