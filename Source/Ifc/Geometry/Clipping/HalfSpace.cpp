#include "Ifc/Geometry/Clipping/HalfSpacePrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"

#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

// The corners of an IfcPolyline(Points).
bool polylineCorners(GeometryReader& reader, Entity const& polyline, std::vector<Point2>& corners)
{
    ExtractContext const& context = reader.context();
    for (Value const& value : context.list(polyline, 0)) {
        Entity const* const point =
            context.referencedBy(polyline, value, {context.types.cartesianPoint}, "a point of the polyline");
        std::optional<Point2> const p = point != nullptr ? readPoint2(reader, *point) : std::nullopt;
        if (!p) {
            return false;
        }
        corners.push_back(*p);
    }
    return true;
}

// The arc through a, b, c (b between them), without a and with c, cut as the discretisation says; a straight line
// when the three are in a line.
void appendArc(GeometryReader& reader, Point2 const& a, Point2 const& b, Point2 const& c, std::vector<Point2>& out)
{
    double const d = 2 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]));
    double const scale = std::abs(b[0] - a[0]) + std::abs(b[1] - a[1]) + std::abs(c[0] - b[0]) + std::abs(c[1] - b[1]);
    if (!(std::abs(d) > 1e-12 * scale * scale)) {
        out.push_back(c);
        return;
    }
    auto const square = [](Point2 const& p) { return p[0] * p[0] + p[1] * p[1]; };
    Point2 const centre{(square(a) * (b[1] - c[1]) + square(b) * (c[1] - a[1]) + square(c) * (a[1] - b[1])) / d,
                        (square(a) * (c[0] - b[0]) + square(b) * (a[0] - c[0]) + square(c) * (b[0] - a[0])) / d};
    double const radius = std::hypot(a[0] - centre[0], a[1] - centre[1]);
    double const start = std::atan2(a[1] - centre[1], a[0] - centre[0]);
    double sweep = std::atan2(c[1] - centre[1], c[0] - centre[0]) - start;
    // d > 0: a, b, c turn counter-clockwise.
    double const turn = 2 * std::numbers::pi;
    if (d > 0) {
        sweep = sweep <= 0 ? sweep + turn : sweep;
    } else {
        sweep = sweep >= 0 ? sweep - turn : sweep;
    }
    auto const full = static_cast<double>(reader.options().discretization.numberOfCircleSegments(radius));
    auto const segments = static_cast<std::size_t>(std::max(1.0, std::ceil(full * std::abs(sweep) / turn)));
    for (std::size_t i = 1; i < segments; ++i) {
        double const angle = start + sweep * static_cast<double>(i) / static_cast<double>(segments);
        out.push_back({centre[0] + radius * std::cos(angle), centre[1] + radius * std::sin(angle)});
    }
    out.push_back(c);
}

// The corners of an IfcIndexedPolyCurve(Points, Segments, SelfIntersect) over an IfcCartesianPointList2D(CoordList).
bool indexedCorners(GeometryReader& reader, Entity const& curve, std::vector<Point2>& corners)
{
    ExtractContext const& context = reader.context();
    Entity const* const list = context.referenced(curve, 0, {}, "Points", false);
    if (list == nullptr) {
        return false;
    }
    std::vector<Point2> points;
    for (Value const& row : context.list(*list, 0)) {
        Vector3 p{};
        if (!context.readVector(row, 2, p)) {
            context.report(*list, "a point without two finite coordinates: the curve is left out");
            return false;
        }
        points.push_back({p[0], p[1]});
    }
    if (context.isUnset(curve, 1)) {
        corners = std::move(points);
        return true;
    }
    StepFile const& file = context.file;
    for (Value const& segment : context.list(curve, 1)) {
        // IfcLineIndex((i, j, ...)) or IfcArcIndex((i, j, k)), 1-based.
        std::string_view const kind = segment.kind == ValueKind::typed && segment.size < file.typeNames.size()
                                          ? std::string_view(file.typeNames[segment.size])
                                          : std::string_view();
        std::vector<std::size_t> at;
        for (Value const& index : file.elements(file.unwrapped(segment))) {
            std::optional<double> const i = context.number(index);
            if (!i || *i < 1 || *i > static_cast<double>(points.size()) || *i != std::floor(*i)) {
                context.report(curve, "a segment index out of the point list: the curve is left out");
                return false;
            }
            at.push_back(static_cast<std::size_t>(*i) - 1);
        }
        bool const arc = kind == "IFCARCINDEX";
        if ((kind != "IFCLINEINDEX" && !arc) || at.size() < 2 || (arc && at.size() != 3)) {
            context.report(curve, "a segment that is neither a line index nor an arc index of three points: the "
                                  "curve is left out");
            return false;
        }
        if (corners.empty()) {
            corners.push_back(points[at[0]]);
        }
        if (arc) {
            appendArc(reader, points[at[0]], points[at[1]], points[at[2]], corners);
        } else {
            for (std::size_t k = 1; k < at.size(); ++k) {
                corners.push_back(points[at[k]]);
            }
        }
    }
    return true;
}

} // namespace

bool isHalfSpace(GeometryReader& reader, Entity const& entity)
{
    return reader.isType(entity, "IFCHALFSPACESOLID") || reader.isType(entity, "IFCBOXEDHALFSPACE") ||
           reader.isType(entity, "IFCPOLYGONALBOUNDEDHALFSPACE");
}

std::optional<HalfSpaceRegion> readHalfSpace(GeometryReader& reader, Entity const& halfSpace)
{
    // IfcHalfSpaceSolid(BaseSurface, AgreementFlag); IfcBoxedHalfSpace(.., Enclosure);
    // IfcPolygonalBoundedHalfSpace(.., Position, PolygonalBoundary)
    ExtractContext const& context = reader.context();
    Entity const* const surface = context.referenced(halfSpace, 0, {}, "BaseSurface", false);
    if (surface == nullptr) {
        return std::nullopt;
    }
    if (!reader.isType(*surface, "IFCPLANE")) {
        context.report(halfSpace, "a half space bounded by an " + std::string(context.typeName(*surface)) +
                                      " cannot be read here: the first operand is drawn uncut");
        return std::nullopt;
    }
    // IfcPlane(Position)
    Entity const* const position =
        context.referenced(*surface, 0, {context.types.axis2Placement3D}, "the position of the plane", false);
    // A boolean, plain or (as some writers do) typed IFCBOOLEAN(.T.).
    Value const* const flag = context.attribute(halfSpace, 1);
    Value const* const plain = flag != nullptr ? &context.file.unwrapped(*flag) : nullptr;
    std::string_view const agreement =
        plain != nullptr && plain->kind == ValueKind::enumeration ? context.file.rawText(*plain) : "";
    if (position == nullptr || (agreement != "T" && agreement != "F")) {
        if (position != nullptr) {
            context.report(halfSpace, "AgreementFlag is neither true nor false: the first operand is drawn uncut");
        }
        return std::nullopt;
    }
    Transform const frame = reader.placements().axisPlacement(*position);
    Vector3 z{frame[6], frame[7], frame[8]};
    double const length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (!(length > 0)) {
        return std::nullopt;
    }
    // AgreementFlag true: the normal points away from the material.
    double const sign = agreement == "T" ? -1.0 : 1.0;
    z = {sign * z[0] / length, sign * z[1] / length, sign * z[2] / length};
    HalfSpaceRegion region;
    region.plane = {z, z[0] * frame[9] + z[1] * frame[10] + z[2] * frame[11]};
    if (!reader.isType(halfSpace, "IFCPOLYGONALBOUNDEDHALFSPACE")) {
        return region;
    }
    Entity const* const boundaryFrame =
        context.referenced(halfSpace, 2, {context.types.axis2Placement3D}, "Position", false);
    Entity const* const curve = context.referenced(halfSpace, 3, {}, "PolygonalBoundary", false);
    if (boundaryFrame == nullptr || curve == nullptr) {
        return std::nullopt;
    }
    region.frame = reader.placements().axisPlacement(*boundaryFrame);
    bool read = false;
    if (reader.isType(*curve, "IFCPOLYLINE")) {
        read = polylineCorners(reader, *curve, region.boundary);
    } else if (reader.isType(*curve, "IFCINDEXEDPOLYCURVE")) {
        read = indexedCorners(reader, *curve, region.boundary);
    } else {
        context.report(halfSpace, "a polygonal boundary of type " + std::string(context.typeName(*curve)) +
                                      " cannot be read here: the first operand is drawn uncut");
        return std::nullopt;
    }
    Loop2 loop{std::move(region.boundary), {}};
    // Closing and repeated corners are dropped, so that every edge has a direction.
    std::vector<Point2> corners;
    for (Point2 const& p : loop.points) {
        if (corners.empty() || corners.back() != p) {
            corners.push_back(p);
        }
    }
    while (corners.size() > 1 && corners.front() == corners.back()) {
        corners.pop_back();
    }
    loop.points = std::move(corners);
    loop.curved.assign(loop.points.size(), 0);
    if (!read || loop.points.size() < 3 || !orient(loop, true)) {
        if (read) {
            context.report(halfSpace, "the polygonal boundary encloses no area: the first operand is drawn uncut");
        }
        return std::nullopt;
    }
    region.boundary = std::move(loop.points);
    return region;
}

} // namespace zet::ifc::geometry
