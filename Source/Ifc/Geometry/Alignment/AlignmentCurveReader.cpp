/*
 * Reads IFC curve entities into AlignmentCurve values, which hold plan segments with their running
 * distances, vertical segments and cant stations. The entry point picks a path by type name.
 * Composite and gradient curves walk their segments, and each curve segment first builds its
 * parent curve, then measures its start and length on it, then evaluates it at that start to pair
 * a point and direction there with the segment's placement. Polylines carry their corners with a
 * table of arc lengths, which has to be rebuilt whenever the corners change. Unusable input is
 * mostly reported through the shared context and comes back as an empty optional or false.
 */
#include "Ifc/Geometry/Alignment/AlignmentCurvePrivate.h"
#include "Ifc/Step/StepString.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace zet::ifc::geometry {

namespace {

// A zero vector has no direction, so it gives the x axis instead of dividing by zero. (3, 4) gives
// (0.6, 0.8).
Vec2 unit2(Vec2 const& v)
{
    double const l = std::hypot(v[0], v[1]);
    return l > 0 ? Vec2{v[0] / l, v[1] / l} : Vec2{1, 0};
}

// The frame of a 2D (or 3D, read in its XY) placement: origin and unit x axis.
void frameOf(Transform const& m, Vec2& origin, Vec2& axis)
{
    origin = {m[9], m[10]};
    // Normalised again because leaving out z shortens a tilted axis: (0.6, 0, 0.8) is cut to (0.6,
    // 0) and becomes (1, 0).
    axis = unit2({m[0], m[1]});
}

// Arc length table of a polyline's corners.
void measure(ParentCurve& parent)
{
    // Entry i is the distance from the first corner to corner i, so the table is as long as the
    // list of corners: (0,0), (3,4), (3,10) give 0, 5, 11. It starts with a zero even for no
    // corners, so that back() can be read.
    parent.lengths.assign(1, 0.0);
    for (std::size_t i = 1; i < parent.points.size(); ++i) {
        parent.lengths.push_back(parent.lengths.back() + std::hypot(parent.points[i][0] - parent.points[i - 1][0],
                                                                    parent.points[i][1] - parent.points[i - 1][1]));
    }
}

// Corners of the arc through a, b, c (appended after a, ending with c), `pieces` chords.
void appendArc(Vec2 const& a, Vec2 const& b, Vec2 const& c, int pieces, std::vector<Vec2>& out)
{
    // Four times the signed area of the triangle a, b, c: positive when the corners turn
    // counter-clockwise, near zero when they lie on a line. In the latter case no finite centre
    // exists and the division below would blow up, so the two straight chords through b stand for
    // the arc.
    double const d = 2 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]));
    if (std::abs(d) < 1e-12) {
        out.push_back(b);
        out.push_back(c);
        return;
    }
    auto const sq = [](Vec2 const& p) { return p[0] * p[0] + p[1] * p[1]; };
    Vec2 const centre{(sq(a) * (b[1] - c[1]) + sq(b) * (c[1] - a[1]) + sq(c) * (a[1] - b[1])) / d,
                      (sq(a) * (c[0] - b[0]) + sq(b) * (a[0] - c[0]) + sq(c) * (b[0] - a[0])) / d};
    double const r = std::hypot(a[0] - centre[0], a[1] - centre[1]);
    double const a0 = std::atan2(a[1] - centre[1], a[0] - centre[0]);
    double a1 = std::atan2(b[1] - centre[1], b[0] - centre[0]);
    double a2 = std::atan2(c[1] - centre[1], c[0] - centre[0]);
    constexpr double turn = 2 * std::numbers::pi;
    // Sweep from a through b to c: counter-clockwise when d > 0.
    auto const ahead = [&](double x) {
        // Both angles come from atan2, so they differ by at most one turn, and adding two turns
        // keeps the argument of fmod positive. Going counter-clockwise from 170° to -170° gives
        // -340 + 720 = 380, which is 20° after fmod. Clockwise sweeps come out negative by the
        // same reasoning.
        return d > 0 ? std::fmod(x - a0 + 2 * turn, turn) : -std::fmod(a0 - x + 2 * turn, turn);
    };
    a1 = ahead(a1);
    a2 = ahead(a2);
    // Starts at 1 because the caller has already stored a. With 16 pieces this adds 15 computed
    // corners, and c is then appended as given, so that the next segment joins without a rounding
    // gap.
    for (int k = 1; k < pieces; ++k) {
        double const t = a0 + a2 * k / pieces;
        out.push_back({centre[0] + r * std::cos(t), centre[1] + r * std::sin(t)});
    }
    (void)a1;
    out.push_back(c);
}

} // namespace

// Gives a start or length as a distance along the parent. The parent has to be read first, because
// an angle on a circle can only be converted with its radius. A value that is missing, infinite or
// not a number is reported against the owner and gives nothing.
std::optional<double> AlignmentCurves::curveMeasure(Entity const& owner, std::size_t i, ParentCurve const& parent)
{
    Value const* const value = context_.attribute(owner, i);
    std::optional<double> const number = value != nullptr ? context_.number(*value) : std::nullopt;
    if (!number || !std::isfinite(*number)) {
        context_.report(owner, "a segment start or length is not a number: the segment is left out");
        return std::nullopt;
    }
    // For a typed value, size() holds the index of its type name in the file's table, so it may
    // only be used that way after the kind has been checked.
    bool const parameter =
        value->kind == ValueKind::typed && context_.file.typeNames[value->size()] == "IFCPARAMETERVALUE";
    // With planeAngleUnit_ at π/180 and a radius of 10, a parameter of 90 becomes about 15.708.
    // Numbers in the other cases pass through unchanged.
    if (parameter && parent.kind == ParentCurve::Kind::circle) {
        // A circle's parameter is its angle.
        return *number * planeAngleUnit_ * parent.radius;
    }
    return number;
}

// Fills the corners and their length table but leaves the parent's origin and axis alone, since
// the corners are already in the curve's own coordinates. It does not itself report why it returns
// false, which is left to its callers, and they discard the parent then, as it may be half filled.
bool AlignmentCurves::readPolyline(Entity const& curve, ParentCurve& parent)
{
    parent.kind = ParentCurve::Kind::polyline;
    parent.points.clear();
    std::string_view const type = context_.typeName(curve);
    if (type == "IFCPOLYLINE") {
        for (Value const& v : context_.list(curve, 0)) {
            Entity const* const p = context_.referencedBy(curve, v, {context_.types.cartesianPoint}, "a point");
            Vector3 c{};
            Value const* const coordinates = p != nullptr ? context_.attribute(*p, 0) : nullptr;
            if (coordinates == nullptr || !context_.readVector(*coordinates, 2, c)) {
                return false;
            }
            parent.points.push_back({c[0], c[1]});
        }
    } else {
        // IfcIndexedPolyCurve(Points, Segments, SelfIntersect)
        Entity const* const list = context_.referenced(curve, 0, {}, "Points", false);
        if (list == nullptr) {
            return false;
        }
        std::vector<Vec2> all;
        for (Value const& v : context_.list(*list, 0)) {
            Vector3 c{};
            if (!context_.readVector(v, 2, c)) {
                return false;
            }
            all.push_back({c[0], c[1]});
        }
        auto const point = [&](Value const& index, Vec2& out) {
            std::optional<double> const n = context_.number(index);
            // Indices count from 1, so with four points 1 to 4 are accepted and 0 or 5 refused.
            // The test comes before the cast, because converting a negative or too large double to
            // an unsigned index is undefined.
            if (!n || *n < 1 || *n > static_cast<double>(all.size())) {
                return false;
            }
            out = all[static_cast<std::size_t>(*n) - 1];
            return true;
        };
        auto const segments = context_.list(curve, 1);
        // Without segments the points are joined by straight lines in the order of the list.
        if (segments.empty()) {
            parent.points = all;
        }
        for (Value const& segment : segments) {
            Value const& inner = context_.file.unwrapped(segment);
            auto const indices = context_.file.elements(inner);
            bool const arc = segment.kind == ValueKind::typed && context_.file.typeNames[segment.size()] == "IFCARCINDEX";
            std::vector<Vec2> corners(indices.size());
            for (std::size_t k = 0; k < indices.size(); ++k) {
                if (!point(indices[k], corners[k])) {
                    return false;
                }
            }
            if (corners.empty()) {
                continue;
            }
            // Only the first segment contributes its first corner. Later ones are taken to begin
            // where the one before ended, so their first index is skipped: (1,2) and (2,3,4) give
            // the corners 1, 2, 3, 4 with no repeat.
            if (parent.points.empty()) {
                parent.points.push_back(corners[0]);
            }
            // An arc needs exactly three indices: start, a point on the way, end. With another
            // count its corners are joined by straight lines.
            if (arc && corners.size() == 3) {
                appendArc(corners[0], corners[1], corners[2], 16, parent.points);
            } else {
                parent.points.insert(parent.points.end(), corners.begin() + 1, corners.end());
            }
        }
    }
    if (parent.points.size() < 2) {
        return false;
    }
    measure(parent);
    // Two or more corners in one place have no length and no direction to follow, so they are
    // refused as well.
    return parent.lengths.back() > 0;
}

// Builds the parent in its own terms: shape, frame and, for spirals, the coefficients of
// curvature. `segmentLength` is the number as written in the file and only sets the spiral period
// and how far a polynomial is sampled; lines, circles and polylines do not depend on it.
std::optional<ParentCurve> AlignmentCurves::readParent(Entity const& curve, double segmentLength)
{
    ParentCurve parent;
    std::string_view const type = context_.typeName(curve);
    // Callers divide by these terms, so zero is treated like an unset value. For an optional term
    // this means that it contributes nothing to the curvature.
    auto const term = [&](std::size_t i) -> std::optional<double> {
        if (context_.isUnset(curve, i)) {
            return std::nullopt;
        }
        std::optional<double> const v = context_.number(*context_.attribute(curve, i));
        return v && std::isfinite(*v) && *v != 0 ? v : std::nullopt;
    };
    // An omitted position leaves the parent's default origin and axis in place.
    auto const position = [&](std::size_t i) {
        if (Entity const* const p = context_.referenced(curve, i, {}, "Position", true)) {
            frameOf(placements_.axisPlacement(*p), parent.origin, parent.axis);
        }
    };
    // Dividing by a power of |a| keeps the sign, which an even power of a would lose: a = -10 with
    // n = 2 gives -10 / 1000 = -0.01, a curve bending the other way.
    auto const odd = [](double a, int n) { return a / std::pow(std::abs(a), n + 1); }; // sign(a) / |a|^n
    if (type == "IFCLINE") {
        // IfcLine(Pnt, Dir): Dir an IfcVector(Orientation, Magnitude)
        Entity const* const pnt = context_.referenced(curve, 0, {context_.types.cartesianPoint}, "Pnt", false);
        Entity const* const dir = context_.referenced(curve, 1, {}, "Dir", false);
        Entity const* const orientation =
            dir != nullptr ? context_.referenced(*dir, 0, {context_.types.direction}, "Orientation", false) : nullptr;
        Vector3 p{};
        Vector3 d{};
        // A direction with no part in the XY plane, such as (0, 0, 1), has to be refused here,
        // because unit2 would quietly turn it into the x axis.
        if (pnt == nullptr || orientation == nullptr || !context_.readVector(*pnt, 0, 2, p) ||
            !context_.readVector(*orientation, 0, 2, d) || std::hypot(d[0], d[1]) == 0) {
            context_.report(curve, "the line has no usable point and direction");
            return std::nullopt;
        }
        parent.origin = {p[0], p[1]};
        parent.axis = unit2({d[0], d[1]});
        return parent;
    }
    if (type == "IFCCIRCLE") {
        auto const r = term(1);
        if (!r || *r <= 0) {
            context_.report(curve, "the circle's radius is not positive");
            return std::nullopt;
        }
        parent.kind = ParentCurve::Kind::circle;
        parent.radius = *r;
        position(0);
        return parent;
    }
    parent.kind = ParentCurve::Kind::spiral;
    // The cosine and sine terms divide by this length, so a segment of length zero takes 1
    // instead.
    parent.period = std::abs(segmentLength) > 0 ? std::abs(segmentLength) : 1;
    if (type == "IFCCLOTHOID") {
        auto const a = term(1);
        if (!a) {
            context_.report(curve, "the clothoid constant is zero or missing");
            return std::nullopt;
        }
        parent.c[1] = odd(*a, 2);
        position(0);
        return parent;
    }
    if (type == "IFCSECONDORDERPOLYNOMIALSPIRAL" || type == "IFCTHIRDORDERPOLYNOMIALSPIRAL") {
        // (Position, [CubicTerm,] QuadraticTerm, LinearTerm, ConstantTerm): each term a length A_n contributing
        // s^n / A_n^(n+1), the odd powers keeping A_n's sign.
        bool const third = type == "IFCTHIRDORDERPOLYNOMIALSPIRAL";
        // Attribute 0 is the position. The third order spiral has its cubic term first, which
        // moves the others back by one, so the quadratic, linear and constant terms are read
        // relative to i: from 1 for the second order, from 2 for the third.
        std::size_t i = 1;
        if (third) {
            if (auto const a3 = term(i)) {
                parent.c[3] = odd(*a3, 4);
            }
            ++i;
        }
        if (auto const a2 = term(i)) {
            // An odd power keeps the sign by itself, so odd() is not needed: A = -10 gives -0.001.
            parent.c[2] = 1.0 / (*a2 * *a2 * *a2);
        }
        if (auto const a1 = term(i + 1)) {
            parent.c[1] = odd(*a1, 2);
        }
        if (auto const a0 = term(i + 2)) {
            parent.c[0] = 1.0 / *a0;
        }
        position(0);
        return parent;
    }
    if (type == "IFCCOSINESPIRAL") {
        // (Position, CosineTerm, ConstantTerm): κ = 1/A0 + cos(π s / L) / A1 over the segment's length L.
        auto const a1 = term(1);
        if (!a1) {
            context_.report(curve, "the cosine term is zero or missing");
            return std::nullopt;
        }
        parent.cosine = 1.0 / *a1;
        if (auto const a0 = term(2)) {
            parent.c[0] = 1.0 / *a0;
        }
        position(0);
        return parent;
    }
    if (type == "IFCSINESPIRAL") {
        // (Position, SineTerm, LinearTerm, ConstantTerm): κ = 1/A0 + s/(A1|A1|) + sin(2π s / L) / A2.
        auto const a2 = term(1);
        if (!a2) {
            context_.report(curve, "the sine term is zero or missing");
            return std::nullopt;
        }
        parent.sine = 1.0 / *a2;
        if (auto const a1 = term(2)) {
            parent.c[1] = odd(*a1, 2);
        }
        if (auto const a0 = term(3)) {
            parent.c[0] = 1.0 / *a0;
        }
        position(0);
        return parent;
    }
    if (type == "IFCPOLYNOMIALCURVE") {
        // (Position, CoefficientsX, CoefficientsY, CoefficientsZ): sampled densely by its parameter, then measured.
        std::array<std::vector<double>, 2> coefficients;
        for (std::size_t axis = 0; axis < 2; ++axis) {
            for (Value const& v : context_.list(curve, 1 + axis)) {
                std::optional<double> const n = context_.number(v);
                if (!n || !std::isfinite(*n)) {
                    context_.report(curve, "a coefficient is not a number");
                    return std::nullopt;
                }
                coefficients[axis].push_back(*n);
            }
        }
        // Horner's scheme from the highest coefficient down: {1, 0, 2} at u = 3 runs 2, 6, 19,
        // which is 1 + 2·9. An empty list evaluates to 0.
        auto const eval = [](std::vector<double> const& c, double u) {
            double r = 0;
            for (auto it = c.rbegin(); it != c.rend(); ++it) {
                r = r * u + *it;
            }
            return r;
        };
        // Replaces the spiral kind set above, so that the samples are followed by arc length
        // through the table measure() builds. The polynomial's parameter u is not itself a
        // distance along the curve.
        parent.kind = ParentCurve::Kind::polyline;
        // A segment of length 100 is sampled for u from 0 to 151 in 2048 steps of about 0.074. The
        // added 1 keeps the range from collapsing to a point when the length is zero.
        double const reach = std::abs(segmentLength) * 1.5 + 1;
        constexpr int samples = 2048;
        for (int k = 0; k <= samples; ++k) {
            double const u = reach * k / samples;
            parent.points.push_back({eval(coefficients[0], u), eval(coefficients[1], u)});
        }
        measure(parent);
        position(0);
        return parent;
    }
    if (type == "IFCPOLYLINE" || type == "IFCINDEXEDPOLYCURVE") {
        if (!readPolyline(curve, parent)) {
            context_.report(curve, "the polyline has fewer than two usable points");
            return std::nullopt;
        }
        return parent;
    }
    context_.report(curve, "a curve segment's parent of type " + shortenedText(type) + " cannot be evaluated");
    return std::nullopt;
}

// Pairs a stretch of the parent curve with the place it is laid at: parentStart and
// parentDirection on the parent correspond to origin and direction from the placement.
std::optional<PlacedSegment> AlignmentCurves::readSegment(Entity const& segment)
{
    // IfcCurveSegment(Transition, Placement, SegmentStart, SegmentLength, ParentCurve)
    Entity const* const placement = context_.referenced(segment, 1, {}, "Placement", false);
    Entity const* const parentCurve = context_.referenced(segment, 4, {}, "ParentCurve", false);
    if (placement == nullptr || parentCurve == nullptr) {
        return std::nullopt;
    }
    Value const* const lengthValue = context_.attribute(segment, 3);
    // The unconverted number is enough for readParent, and curveMeasure cannot run before the
    // parent exists. A missing length counts as 0 here and is refused further down.
    double const roughLength = lengthValue != nullptr ? context_.number(*lengthValue).value_or(0) : 0;
    std::optional<ParentCurve> parent = readParent(*parentCurve, roughLength);
    if (!parent) {
        return std::nullopt;
    }
    auto const start = curveMeasure(segment, 2, *parent);
    auto const length = curveMeasure(segment, 3, *parent);
    if (!start || !length) {
        return std::nullopt;
    }
    PlacedSegment s;
    s.parent = std::move(*parent);
    s.start = *start;
    s.length = *length;
    if (s.parent.kind == ParentCurve::Kind::spiral) {
        s.parent.period = std::abs(s.length) > 0 ? std::abs(s.length) : 1;
    }
    frameOf(placements_.axisPlacement(*placement), s.origin, s.direction);
    Vec2 d{};
    s.parent.evaluate(s.start, s.parentStart, d);
    // A negative length runs along the parent backwards, so the direction of travel at the start
    // is the reverse of the parent's own: (1, 0) with length -5 becomes (-1, 0).
    double const sign = s.length < 0 ? -1.0 : 1.0;
    s.parentDirection = {d[0] * sign, d[1] * sign};
    return s;
}

// Reads all segments or fails: one unusable segment, or an empty list, gives false, and `out` may
// then hold the segments before it. When `starts` is given it must already have an entry, because
// back() is read before the first push. From an initial 0, lengths of 10 and -5 make it 0, 10, 15,
// one entry more than there are segments.
bool AlignmentCurves::readSegments(Entity const& owner, std::size_t attribute, std::vector<PlacedSegment>& out,
                                   std::vector<double>* starts)
{
    for (Value const& v : context_.list(owner, attribute)) {
        Entity const* const segment = context_.referencedBy(owner, v, {}, "an element of Segments");
        if (segment == nullptr) {
            return false;
        }
        std::optional<PlacedSegment> s;
        if (context_.typeName(*segment) == "IFCCURVESEGMENT") {
            s = readSegment(*segment);
        } else if (context_.typeName(*segment) == "IFCCOMPOSITECURVESEGMENT") {
            // IfcCompositeCurveSegment(Transition, SameSense, ParentCurve): a polyline run as it lies.
            Entity const* const parentCurve = context_.referenced(*segment, 2, {}, "ParentCurve", false);
            ParentCurve parent;
            if (parentCurve != nullptr && readPolyline(*parentCurve, parent)) {
                if (context_.enumeration(*segment, 1) == "F") {
                    std::reverse(parent.points.begin(), parent.points.end());
                    // The table counts from the first corner, so reversing the corners makes it
                    // stale: 0, 5, 11 has to become 0, 6, 11.
                    measure(parent);
                }
                s.emplace();
                s->parent = std::move(parent);
                s->length = s->parent.lengths.back();
                Vec2 d{};
                s->parent.evaluate(0, s->parentStart, d);
                // The same point and direction on both sides makes the mapping from parent to
                // placement the identity, so the corners stay where the file puts them.
                s->origin = s->parentStart;
                s->parentDirection = d;
                s->direction = d;
            } else {
                context_.report(*segment, "only polylines are read as segments of this composite curve");
            }
        }
        if (!s) {
            return false;
        }
        if (starts != nullptr) {
            starts->push_back(starts->back() + std::abs(s->length));
        }
        out.push_back(std::move(*s));
    }
    return !out.empty();
}

// Gradient and cant curves build on a base curve, which is obtained first through curve() and then
// copied and extended. A failure gives nothing, except that a broken cant still returns the base
// curve without it.
std::optional<AlignmentCurve> AlignmentCurves::read(Entity const& curve)
{
    std::string_view const type = context_.typeName(curve);
    AlignmentCurve result;
    if (type == "IFCCOMPOSITECURVE") {
        if (!readSegments(curve, 0, result.horizontal, &result.horizontalStarts)) {
            context_.report(curve, "the composite curve cannot be evaluated along its length");
            return std::nullopt;
        }
        return result;
    }
    if (type == "IFCGRADIENTCURVE" || type == "IFCSEGMENTEDREFERENCECURVE") {
        // (Segments, SelfIntersect, BaseCurve, EndPoint)
        Entity const* const base = context_.referenced(curve, 2, {}, "BaseCurve", false);
        AlignmentCurve const* const baseCurve = base != nullptr ? this->curve(*base) : nullptr;
        if (baseCurve == nullptr) {
            context_.report(curve, "the base curve cannot be evaluated");
            return std::nullopt;
        }
        result = *baseCurve;
        if (type == "IFCGRADIENTCURVE") {
            // Drops any vertical segments copied from the base, as new ones are appended to the
            // list. No running distances are collected for them.
            result.vertical.clear();
            if (!readSegments(curve, 0, result.vertical, nullptr)) {
                context_.report(curve, "the vertical segments cannot be evaluated");
                return std::nullopt;
            }
            return result;
        }
        // Cant: each segment's placement gives the roll at its start (its Axis against the vertical, in the
        // plane square to the tangent) and its offsets; the EndPoint closes the last one.
        result.cant.clear();
        // The placement's x is the distance along the base curve and its y the vertical offset.
        // The roll is the angle of its z axis from upright: an axis of (0, 0, 1) gives 0, and (0,
        // 0.1, 0.995) about 0.1 radians.
        auto const station = [&](Entity const& placement) {
            Transform const m = placements_.axisPlacement(placement);
            AlignmentCurve::CantStation c;
            c.distance = m[9];
            c.roll = std::atan2(m[7], m[8]);
            c.vertical = m[10];
            result.cant.push_back(c);
        };
        for (Value const& v : context_.list(curve, 0)) {
            Entity const* const segment = context_.referencedBy(curve, v, {}, "an element of Segments");
            Entity const* const placement =
                segment != nullptr ? context_.referenced(*segment, 1, {}, "Placement", false) : nullptr;
            if (placement == nullptr) {
                context_.report(curve, "a cant segment has no placement: the cant is left out");
                // Removes the stations read so far, so that the curve does not carry cant over
                // only part of its length.
                result.cant.clear();
                return result;
            }
            station(*placement);
        }
        // The segments only give stations at their starts. Without an EndPoint the last station is
        // the start of the last segment.
        if (Entity const* const end = context_.referenced(curve, 3, {}, "EndPoint", true)) {
            station(*end);
        }
        return result;
    }
    if (type == "IFCPOLYLINE" || type == "IFCINDEXEDPOLYCURVE") {
        // A bare polyline becomes a single segment starting at 0 and laid where it lies, so it can
        // be used like a composite curve with one segment.
        PlacedSegment s;
        if (!readPolyline(curve, s.parent)) {
            context_.report(curve, "the polyline has fewer than two usable points");
            return std::nullopt;
        }
        s.length = s.parent.lengths.back();
        Vec2 d{};
        s.parent.evaluate(0, s.parentStart, d);
        s.origin = s.parentStart;
        s.parentDirection = d;
        s.direction = d;
        // The distance at the segment's end goes after what the list already holds, as
        // readSegments does for each of its segments.
        result.horizontalStarts.push_back(s.length);
        result.horizontal.push_back(std::move(s));
        return result;
    }
    context_.report(curve, "a curve of type " + shortenedText(type) + " cannot be measured along");
    return std::nullopt;
}

} // namespace zet::ifc::geometry
