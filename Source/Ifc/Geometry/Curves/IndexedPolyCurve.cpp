#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::geometry::curves {

namespace {

// Three points closer to a line than this share of their spread are drawn as two straight pieces.
constexpr double collinear = 1e-12;

// The arc from a through b to c in their plane, or the two straight pieces when the points are in line. False when
// the arc cannot be computed in doubles (points too far apart).
bool appendArcThrough(GeometryReader const& reader, Vector3 const& a, Vector3 const& b, Vector3 const& c,
                      CurvePoints& out)
{
    Vector3 const ab = minus(b, a);
    Vector3 const ac = minus(c, a);
    Vector3 const n = cross(ab, ac);
    double const nn = dot(n, n);
    double const ab2 = dot(ab, ab);
    double const ac2 = dot(ac, ac);
    if (!(nn > collinear * ab2 * ac2) || !std::isfinite(nn)) {
        out.add(a, false);
        out.add(b, false);
        out.add(c, false);
        return true;
    }
    // The centre of the circle through the three points, and a frame in their plane whose first axis points at a:
    // turning about n takes a through b to c.
    Vector3 const p = cross(n, ab);
    Vector3 const q = cross(ac, n);
    Vector3 const offset{(ac2 * p[0] + ab2 * q[0]) / (2 * nn), (ac2 * p[1] + ab2 * q[1]) / (2 * nn),
                         (ac2 * p[2] + ab2 * q[2]) / (2 * nn)};
    Vector3 const centre{a[0] + offset[0], a[1] + offset[1], a[2] + offset[2]};
    double const radius = std::sqrt(dot(offset, offset));
    Vector3 const u{-offset[0], -offset[1], -offset[2]};
    double const nl = std::sqrt(nn);
    Vector3 const v = cross({n[0] / nl, n[1] / nl, n[2] / nl}, u);
    Vector3 const toC = minus(c, centre);
    double sweep = std::atan2(dot(toC, v), dot(toC, u));
    if (sweep <= 0) {
        sweep += 2 * std::numbers::pi;
    }
    return appendArc(reader, centre, u, v, radius, 0, sweep, c, out);
}

} // namespace

bool appendIndexedPolyCurve(GeometryReader& reader, Entity const& curve, CurvePoints& out)
{
    // IfcIndexedPolyCurve(Points, Segments, SelfIntersect); IfcCartesianPointList2D/3D(CoordList, ...)
    ExtractContext const& context = reader.context();
    StepFile const& file = context.file;
    Entity const* const list = context.referenced(curve, 0, {}, "Points", false);
    if (list == nullptr) {
        return false;
    }
    std::string_view const listType = context.typeName(*list);
    if (list->complex || (listType != "IFCCARTESIANPOINTLIST2D" && listType != "IFCCARTESIANPOINTLIST3D")) {
        context.report(curve, "Points is no IfcCartesianPointList2D or 3D");
        return false;
    }
    auto const coordinates = context.list(*list, 0);
    std::vector<Vector3> points;
    points.reserve(coordinates.size());
    for (Value const& value : coordinates) {
        Vector3 p{};
        if (!context.readVector(value, 2, p)) {
            context.report(*list, "an element of CoordList is not two or three finite numbers");
            return false;
        }
        points.push_back(p);
    }
    if (context.isUnset(curve, 1)) {
        for (Vector3 const& p : points) {
            out.add(p, false);
        }
        return true;
    }
    // Each segment is an IfcLineIndex or IfcArcIndex of 1-based indices into the points.
    std::vector<std::size_t> indices;
    for (Value const& segment : context.list(curve, 1)) {
        std::string_view const kind =
            segment.kind == ValueKind::typed ? std::string_view(file.typeNames[segment.size()]) : std::string_view{};
        bool const arc = kind == "IFCARCINDEX";
        if (!arc && kind != "IFCLINEINDEX") {
            context.report(curve, "an element of Segments is no IfcLineIndex or IfcArcIndex");
            return false;
        }
        indices.clear();
        for (Value const& element : file.elements(file.unwrapped(segment))) {
            auto const n = context.number(element);
            if (!n || *n != std::floor(*n) || *n < 1 || *n > static_cast<double>(points.size())) {
                context.report(curve, "a segment index is not one of the " + std::to_string(points.size()) + " points");
                return false;
            }
            indices.push_back(static_cast<std::size_t>(*n) - 1);
        }
        if (arc ? indices.size() != 3 : indices.size() < 2) {
            context.report(curve,
                           arc ? "an IfcArcIndex has not three indices" : "an IfcLineIndex has fewer than two indices");
            return false;
        }
        if (arc) {
            if (!appendArcThrough(reader, points[indices[0]], points[indices[1]], points[indices[2]], out)) {
                context.report(curve, "an IfcArcIndex runs through points too far apart to compute its arc");
                return false;
            }
        } else {
            for (std::size_t const i : indices) {
                out.add(points[i], false);
            }
        }
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
