#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"

#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry::curves {

namespace {

/// One end of a trimmed curve as the file gives it: a parameter, a point, or both.
struct Trim {
    std::optional<double> parameter;
    std::optional<Point2> point;
};

/// Trim1 or Trim2 at attribute i: a set of an IfcCartesianPoint and/or an IfcParameterValue.
std::optional<Trim> readTrim(GeometryReader& reader, Entity const& curve, std::size_t i)
{
    ExtractContext const& context = reader.context();
    Trim trim;
    for (Value const& value : context.list(curve, i)) {
        if (value.kind == ValueKind::reference) {
            Entity const* const point =
                context.referencedBy(curve, value, {context.types.cartesianPoint}, "a trimming point");
            if (point == nullptr || !(trim.point = readPoint2(reader, *point))) {
                return std::nullopt;
            }
        } else if (auto const n = context.number(value); n && std::isfinite(*n)) {
            trim.parameter = *n;
        } else {
            context.report(curve, "a trimming value is neither a point nor a finite parameter");
            return std::nullopt;
        }
    }
    if (!trim.parameter && !trim.point) {
        context.report(curve, std::string(i == 1 ? "Trim1" : "Trim2") + " holds neither a point nor a parameter");
        return std::nullopt;
    }
    return trim;
}

/// The parameter of a trim: the given one, or the point's, as MasterRepresentation prefers when both are given.
template <class FromPoint> double parameterOf(Trim const& trim, bool preferPoint, FromPoint const& fromPoint)
{
    if (trim.point && (preferPoint || !trim.parameter)) {
        return fromPoint(*trim.point);
    }
    return *trim.parameter;
}

double dot(Point2 const& a, Point2 const& b)
{
    return a[0] * b[0] + a[1] * b[1];
}

bool appendTrimmedLine(GeometryReader& reader, Entity const& line, Trim const& trim1, Trim const& trim2,
                       bool preferPoint, bool sense, Polyline2& out)
{
    // IfcLine(Pnt, Dir), IfcVector(Orientation, Magnitude): the point at u is Pnt + u · Dir.
    ExtractContext const& context = reader.context();
    Entity const* const pnt = context.referenced(line, 0, {context.types.cartesianPoint}, "Pnt", false);
    Entity const* const vector = context.referenced(line, 1, {}, "Dir", false);
    if (pnt == nullptr || vector == nullptr) {
        return false;
    }
    auto const origin = readPoint2(reader, *pnt);
    auto const orientation = readDirection(reader, *vector, 0, false);
    if (!origin || !orientation) {
        return false;
    }
    auto const magnitude = readPositiveLength(reader, *vector, 1, "Magnitude");
    if (!magnitude) {
        return false;
    }
    Point2 const d{(*orientation)[0] * *magnitude, (*orientation)[1] * *magnitude};
    auto const fromPoint = [&](Point2 const& p) {
        return dot({p[0] - (*origin)[0], p[1] - (*origin)[1]}, d) / dot(d, d);
    };
    auto const at = [&](double u) { return Point2{(*origin)[0] + u * d[0], (*origin)[1] + u * d[1]}; };
    double u1 = parameterOf(trim1, preferPoint, fromPoint);
    double u2 = parameterOf(trim2, preferPoint, fromPoint);
    Point2 p1 = trim1.point && preferPoint ? *trim1.point : at(u1);
    Point2 p2 = trim2.point && preferPoint ? *trim2.point : at(u2);
    // The trims bound an interval; the sense tells which way it runs (writers do not all order the trims by it).
    if ((u1 > u2) == sense) {
        std::swap(p1, p2);
    }
    out.add(p1, false);
    out.add(p2, false);
    return true;
}

bool appendTrimmedConic(GeometryReader& reader, Entity const& basis, Trim const& trim1, Trim const& trim2,
                        bool preferPoint, bool sense, Polyline2& out)
{
    auto const conic = readConic(reader, basis);
    if (!conic) {
        return false;
    }
    Frame2 const& f = conic->frame;
    auto const fromPoint = [&](Point2 const& p) {
        Point2 const v{p[0] - f.origin[0], p[1] - f.origin[1]};
        return std::atan2(dot(v, f.y) / conic->semiAxis2, dot(v, f.x) / conic->semiAxis1);
    };
    double const toRadians = reader.planeAngleUnit();
    auto const angleOf = [&](Trim const& trim) {
        return trim.point && (preferPoint || !trim.parameter) ? fromPoint(*trim.point) : *trim.parameter * toRadians;
    };
    double const t1 = angleOf(trim1);
    double const t2 = angleOf(trim2);
    if (!std::isfinite(t1) || !std::isfinite(t2)) {
        reader.context().report(basis, "a trimming parameter is too large to be an angle");
        return false;
    }
    // From Trim1 to Trim2, counter-clockwise in the conic's frame when the sense agrees, once round at most; equal
    // trims make the whole conic.
    double const turn = 2 * std::numbers::pi;
    double sweep = std::fmod(sense ? t2 - t1 : t1 - t2, turn);
    if (sweep <= 1e-12) {
        sweep += turn;
    }
    std::optional<Point2> const end = trim2.point && preferPoint ? trim2.point : std::nullopt;
    if (trim1.point && preferPoint) {
        out.add(*trim1.point, false);
    }
    appendConicArc(reader, *conic, t1, sense ? sweep : -sweep, end, out);
    return true;
}

} // namespace

bool appendTrimmedCurve(GeometryReader& reader, Entity const& curve, Polyline2& out)
{
    // IfcTrimmedCurve(BasisCurve, Trim1, Trim2, SenseAgreement, MasterRepresentation)
    ExtractContext const& context = reader.context();
    Entity const* const basis = context.referenced(curve, 0, {}, "BasisCurve", false);
    if (basis == nullptr) {
        return false;
    }
    auto const trim1 = readTrim(reader, curve, 1);
    auto const trim2 = trim1 ? readTrim(reader, curve, 2) : std::nullopt;
    if (!trim1 || !trim2) {
        return false;
    }
    bool const sense = context.enumeration(curve, 3) != "F";
    // Points unless the file prefers parameters: they do not depend on the angle unit, which writers get wrong.
    bool const preferPoint = context.enumeration(curve, 4) != "PARAMETER";
    if (reader.isType(*basis, "IFCLINE")) {
        return appendTrimmedLine(reader, *basis, *trim1, *trim2, preferPoint, sense, out);
    }
    if (reader.isType(*basis, "IFCCIRCLE") || reader.isType(*basis, "IFCELLIPSE")) {
        return appendTrimmedConic(reader, *basis, *trim1, *trim2, preferPoint, sense, out);
    }
    context.report(curve, "a trimmed curve of a " + std::string(context.typeName(*basis)) + " cannot be read");
    return false;
}

} // namespace zet::ifc::geometry::curves
