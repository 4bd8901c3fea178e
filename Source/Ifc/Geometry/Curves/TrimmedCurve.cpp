#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace zet::ifc::geometry::curves {

namespace {

/// One end of a trimmed curve as the file gives it: a parameter, a point, or both.
struct Trim {
    std::optional<double> parameter;
    std::optional<Vector3> point;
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
            if (point == nullptr || !(trim.point = readPoint(reader, *point))) {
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

/// True when the point of `trim` is used: it has one, and the file prefers points or gives no parameter.
bool byPoint(Trim const& trim, bool preferPoint)
{
    return trim.point && (preferPoint || !trim.parameter);
}

bool appendTrimmedLine(GeometryReader& reader, Entity const& line, Trim const& trim1, Trim const& trim2,
                       bool preferPoint, bool sense, CurvePoints& out)
{
    // IfcLine(Pnt, Dir), IfcVector(Orientation, Magnitude): the point at u is Pnt + u · Dir.
    ExtractContext const& context = reader.context();
    Entity const* const pnt = context.referenced(line, 0, {context.types.cartesianPoint}, "Pnt", false);
    Entity const* const vector = context.referenced(line, 1, {}, "Dir", false);
    if (pnt == nullptr || vector == nullptr) {
        return false;
    }
    auto const origin = readPoint(reader, *pnt);
    auto const orientation = readDirection(reader, *vector, 0, false);
    if (!origin || !orientation) {
        return false;
    }
    auto const magnitude = readPositiveLength(reader, *vector, 1, "Magnitude");
    if (!magnitude) {
        return false;
    }
    Vector3 const d{(*orientation)[0] * *magnitude, (*orientation)[1] * *magnitude, (*orientation)[2] * *magnitude};
    auto const parameterOf = [&](Trim const& t) {
        return byPoint(t, preferPoint) ? dot(minus(*t.point, *origin), d) / dot(d, d) : *t.parameter;
    };
    auto const pointOf = [&](Trim const& t, double u) {
        return byPoint(t, preferPoint)
                   ? *t.point
                   : Vector3{(*origin)[0] + u * d[0], (*origin)[1] + u * d[1], (*origin)[2] + u * d[2]};
    };
    double const u1 = parameterOf(trim1);
    double const u2 = parameterOf(trim2);
    Vector3 p1 = pointOf(trim1, u1);
    Vector3 p2 = pointOf(trim2, u2);
    // The trims bound an interval; the sense tells which way it runs (writers do not all order the trims by it).
    if ((u1 > u2) == sense) {
        std::swap(p1, p2);
    }
    out.add(p1, false);
    out.add(p2, false);
    return true;
}

bool appendTrimmedConic(GeometryReader& reader, Entity const& basis, Trim const& trim1, Trim const& trim2,
                        bool preferPoint, bool sense, CurvePoints& out)
{
    auto const conic = readConic(reader, basis);
    if (!conic) {
        return false;
    }
    Frame const& f = conic->frame;
    double const toRadians = reader.planeAngleUnit();
    auto const angleOf = [&](Trim const& t) {
        if (!byPoint(t, preferPoint)) {
            return *t.parameter * toRadians;
        }
        Vector3 const v = minus(*t.point, f.origin);
        return std::atan2(dot(v, f.y) / conic->semiAxis2, dot(v, f.x) / conic->semiAxis1);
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
    if (byPoint(trim1, preferPoint)) {
        out.add(*trim1.point, false);
    }
    std::optional<Vector3> const end = byPoint(trim2, preferPoint) ? trim2.point : std::nullopt;
    if (!appendConicArc(reader, *conic, t1, sense ? sweep : -sweep, end, out)) {
        reader.context().report(basis, "the trimming parameters are too far apart to be angles");
        return false;
    }
    return true;
}

} // namespace

bool appendTrimmedCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out)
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
    if (trim1->point && trim2->point) {
        context.report(curve, "a trimmed " + context.shownTypeName(*basis) +
                                  " is drawn as the chord between its trimming points");
        out.add(*trim1->point, false);
        out.add(*trim2->point, false);
        return true;
    }
    context.report(curve, "a trimmed curve of a " + context.shownTypeName(*basis) + " cannot be read");
    return false;
}

} // namespace zet::ifc::geometry::curves
