#include "Ifc/Geometry/CurvesPrivate.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::geometry::curves {

namespace {

// Three points closer to a line than this share of their spread are drawn as two straight pieces.
constexpr double collinear = 1e-12;

// The arc from a through b to c, or the two straight pieces when the points are in line.
void appendArcThrough(GeometryReader const& reader, Point2 const& a, Point2 const& b, Point2 const& c, Polyline2& out)
{
    double const bx = b[0] - a[0];
    double const by = b[1] - a[1];
    double const cx = c[0] - a[0];
    double const cy = c[1] - a[1];
    double const d = 2 * (bx * cy - by * cx);
    double const b2 = bx * bx + by * by;
    double const c2 = cx * cx + cy * cy;
    if (!(std::abs(d) > collinear * (b2 + c2)) || !std::isfinite(d)) {
        out.add(a, false);
        out.add(b, false);
        out.add(c, false);
        return;
    }
    double const ux = (cy * b2 - by * c2) / d;
    double const uy = (bx * c2 - cx * b2) / d;
    Point2 const centre{a[0] + ux, a[1] + uy};
    double const radius = std::hypot(ux, uy);
    double const start = std::atan2(-uy, -ux);
    double sweep = std::atan2(c[1] - centre[1], c[0] - centre[0]) - start;
    // From a through b: counter-clockwise when a, b, c turn left.
    double const turn = 2 * std::numbers::pi;
    if (d > 0) {
        while (sweep <= 0) {
            sweep += turn;
        }
    } else {
        while (sweep >= 0) {
            sweep -= turn;
        }
    }
    appendArc(reader, centre, {radius, 0}, {0, radius}, radius, start, sweep, c, out);
}

} // namespace

bool appendIndexedPolyCurve(GeometryReader& reader, Entity const& curve, Polyline2& out)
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
        context.report(curve, "Points is no IfcCartesianPointList2D");
        return false;
    }
    auto const coordinates = context.list(*list, 0);
    std::vector<Point2> points;
    points.reserve(coordinates.size());
    for (Value const& value : coordinates) {
        Vector3 p{};
        if (!context.readVector(value, 2, p)) {
            context.report(*list, "an element of CoordList is not two or three finite numbers");
            return false;
        }
        points.push_back({p[0], p[1]});
    }
    if (context.isUnset(curve, 1)) {
        for (Point2 const& p : points) {
            out.add(p, false);
        }
        return true;
    }
    // Each segment is an IfcLineIndex or IfcArcIndex of 1-based indices into the points.
    std::vector<std::size_t> indices;
    for (Value const& segment : context.list(curve, 1)) {
        std::string_view const kind =
            segment.kind == ValueKind::typed ? std::string_view(file.typeNames[segment.size]) : std::string_view{};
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
            appendArcThrough(reader, points[indices[0]], points[indices[1]], points[indices[2]], out);
        } else {
            for (std::size_t const i : indices) {
                out.add(points[i], false);
            }
        }
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
