/*
 * Turns IFC surface entities into Surface values and maps between points in space and the two
 * parameters of a surface. The readers check the attributes, put swept curves and axes into the
 * coordinates of the surface's frame, and record the period of a closed direction and whether a
 * side may collapse to a point. After that, Surface::at goes from parameters to a point and
 * normal, and Surface::parameters goes back, in closed form for the elementary kinds, by the
 * nearest place on a polyline for swept ones and by iteration for B-splines. Both directions rely
 * on what the readers establish: unit directions, at least two curve points with matching arc
 * lengths, and net points stored row by row along u.
 */
#include "Ifc/Geometry/Surfaces/SurfacePrivate.h"
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"
#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zet::ifc::geometry {

namespace {

constexpr double pi = std::numbers::pi;

// The transform holds its three axes one after another, so k = 1 gives elements 3, 4 and 5; k must
// be 0, 1 or 2.
Vector3 axis(Transform const& m, int k)
{
    return {m[3 * k], m[3 * k + 1], m[3 * k + 2]};
}

// The translation follows the nine axis components, at elements 9 to 11.
Vector3 originOf(Transform const& m)
{
    return {m[9], m[10], m[11]};
}

Vector3 add(Vector3 const& a, Vector3 const& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

Vector3 scaled(Vector3 const& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}

// A zero vector stands for "no direction": it comes back for a length of zero and for one that is
// not finite, so callers can add or test the result without meeting a NaN from the division.
Vector3 normalised(Vector3 const& a)
{
    double const length = std::sqrt(dot(a, a));
    return length > 0 && std::isfinite(length) ? scaled(a, 1.0 / length) : Vector3{0, 0, 0};
}

// The point and unit tangent of a polyline at arc length s.
Vector3 polylineAt(Surface const& s, double length, Vector3* tangent)
{
    // `lengths` runs parallel to the points and starts at 0. With lengths 0, 2, 5 and a length of
    // 3, upper_bound stops at the 5, so i = 1 and t = (3 - 2) / 3 = 1/3.
    std::vector<double> const& lengths = s.curveLength;
    std::size_t const n = s.curve.size();
    auto const it = std::upper_bound(lengths.begin(), lengths.end(), length);
    std::size_t i = it == lengths.begin() ? 0 : static_cast<std::size_t>(it - lengths.begin()) - 1;
    // A length at or past the end would select the last point, which starts no piece; it is moved
    // to the last piece, where t clamps to 1. This needs n to be at least 2, which readSweptCurve
    // checks.
    i = std::min(i, n - 2);
    double const span = lengths[i + 1] - lengths[i];
    // Two equal neighbouring points make a piece of no length; t = 0 avoids dividing by it.
    double const t = span > 0 ? std::clamp((length - lengths[i]) / span, 0.0, 1.0) : 0.0;
    Vector3 const& a = s.curve[i];
    Vector3 const& b = s.curve[i + 1];
    if (tangent != nullptr) {
        // Tangents at the corners average their two pieces, and vary linearly between, so that normals are smooth.
        auto const cornerTangent = [&](std::size_t k) {
            // The first and last points have a piece on one side and take their tangent from it
            // alone, also where the curve is closed. A piece of no length contributes zero,
            // leaving the tangent to its neighbour.
            Vector3 const before = k > 0 ? normalised(minus(s.curve[k], s.curve[k - 1])) : Vector3{0, 0, 0};
            Vector3 const after = k + 1 < n ? normalised(minus(s.curve[k + 1], s.curve[k])) : Vector3{0, 0, 0};
            return normalised(add(before, after));
        };
        *tangent = normalised(add(scaled(cornerTangent(i), 1 - t), scaled(cornerTangent(i + 1), t)));
    }
    // The position stays on the straight piece; the smoothing above affects the tangent and not
    // the point.
    return add(scaled(a, 1 - t), scaled(b, t));
}

// The arc length of the point of the polyline nearest to q.
double nearestOnPolyline(Surface const& s, Vector3 const& q)
{
    double best = std::numeric_limits<double>::max();
    double at = 0;
    // Projects q on each piece and clamps to its ends, so a point beyond a corner is measured to
    // the corner itself. Distances are compared squared, which saves the roots and keeps the
    // order.
    for (std::size_t i = 0; i + 1 < s.curve.size(); ++i) {
        Vector3 const d = minus(s.curve[i + 1], s.curve[i]);
        double const dd = dot(d, d);
        double const t = dd > 0 ? std::clamp(dot(minus(q, s.curve[i]), d) / dd, 0.0, 1.0) : 0.0;
        Vector3 const e = minus(q, add(s.curve[i], scaled(d, t)));
        double const distance = dot(e, e);
        // The strict comparison keeps the first of equally near places: on a curve that ends where
        // it starts, that shared point gives length 0 and not the full length.
        if (distance < best) {
            best = distance;
            at = s.curveLength[i] + t * (s.curveLength[i + 1] - s.curveLength[i]);
        }
    }
    return at;
}

// The axis passes through the origin, so a caller with an axis elsewhere subtracts a point of it
// first and adds it back. Turning x about z by a right angle gives cos = 0 and sin = 1, hence z ×
// x = y.
Vector3 rotateAbout(Vector3 const& w, Vector3 const& v, double angle)
{
    // Rodrigues' rotation of w about the unit axis v.
    double const c = std::cos(angle);
    double const sn = std::sin(angle);
    return add(add(scaled(w, c), scaled(cross(v, w), sn)), scaled(v, dot(v, w) * (1 - c)));
}

// The unit normal du × dv, zero where it is undefined (|du × dv| below 1e-9 (|du|² + |dv|²)).
Vector3 splineNormal(Vector3 const& du, Vector3 const& dv)
{
    // The test compares areas with squared lengths, so it fails for parallel derivatives and also
    // for very unequal ones: perpendicular derivatives of lengths 1 and 1e-10 give a ratio of
    // about 1e-10 and thus a zero normal.
    Vector3 const n = cross(du, dv);
    double const size = dot(du, du) + dot(dv, dv);
    return dot(n, n) > 1e-18 * size * size ? normalised(n) : Vector3{0, 0, 0};
}

// True when the knot vector starts and ends with degree + 1 equal knots, so that the net's corners are the surface's.
bool clamped(std::vector<double> const& knots, int degree)
{
    // Compares exactly, and just the outermost knot with the one `degree` places in; the ones
    // between are equal too when the knots are in order. For degree 2, the knots 0, 0, 0, 1, 1, 1
    // pass.
    auto const p = static_cast<std::size_t>(degree);
    return knots[0] == knots[p] && knots[knots.size() - 1] == knots[knots.size() - 1 - p];
}

// A parameter of a closed direction of `period` (0: not closed, left as it is) brought into [start, start + period).
double wrapInto(double t, double start, double period)
{
    // With start 0 and period 1, -0.25 has floor -1 and becomes 0.75, while 1 becomes 0: the end
    // of a closed direction is carried to its start.
    return period > 0 ? t - std::floor((t - start) / period) * period : t;
}

// Finds the parameters whose point is nearest to p by a local search, so the result depends on
// where it begins: at `hint` when there is one, else at the best sample of a grid. `normal` and
// `distance` are optional outputs for the parameters found, which spare the caller another
// evaluation; the normal is zero at a pole.
Uv splineParameters(BSplineSurface const& s, Vector3 const& p, Uv const* hint, Vector3* normal, double* distance,
                    double uPeriod, double vPeriod)
{
    double const u0 = s.uStart();
    double const u1 = s.uEnd();
    double const v0 = s.vStart();
    double const v1 = s.vEnd();
    // Inside the domain: clamped where the surface ends, carried round where it closes.
    auto const inside = [&](Uv const& uv) {
        return Uv{uPeriod > 0 ? wrapInto(uv[0], u0, uPeriod) : std::clamp(uv[0], u0, u1),
                  vPeriod > 0 ? wrapInto(uv[1], v0, vPeriod) : std::clamp(uv[1], v0, v1)};
    };
    Uv uv{};
    if (hint == nullptr) {
        // Loops mostly start at a corner of the patch: those are tried before a search (the net's own corners when
        // the knots are clamped).
        bool const atNet = clamped(s.uKnots, s.uDegree) && clamped(s.vKnots, s.vDegree);
        // The net is stored with v running fastest, and these indices follow the order of
        // `corners` below. For uCount 4 and vCount 3 they are 0, 9, 11 and 2.
        std::array<std::size_t, 4> const net{0, (s.uCount - 1) * s.vCount, s.uCount * s.vCount - 1, s.vCount - 1};
        std::array<Uv, 4> const corners{Uv{u0, v0}, Uv{u1, v0}, Uv{u1, v1}, Uv{u0, v1}};
        for (std::size_t k = 0; k < 4; ++k) {
            // A clamped surface passes through its corner control points, so they can be compared
            // without evaluating; other knots need the evaluated corner.
            Vector3 const e = minus(atNet ? s.points[net[k]] : s.at(corners[k][0], corners[k][1]), p);
            if (std::sqrt(dot(e, e)) <= 1e-9 * s.size) {
                // The evaluation at the corner is put off until a corner matches and an output is
                // wanted, since the comparison with the net gives no derivatives.
                if (normal != nullptr || distance != nullptr) {
                    Vector3 du{};
                    Vector3 dv{};
                    Vector3 const q = s.at(corners[k][0], corners[k][1], &du, &dv);
                    if (normal != nullptr) {
                        *normal = splineNormal(du, dv);
                    }
                    if (distance != nullptr) {
                        *distance = std::sqrt(dot(minus(q, p), minus(q, p)));
                    }
                }
                // The corner's parameters are returned as they stand: in a closed direction the
                // end value is not wrapped back to the start here.
                return corners[k];
            }
        }
        // The nearest of a coarse grid over the domain starts the search.
        std::size_t const nu = std::min<std::size_t>(2 * s.uCount, 64);
        // Two samples per control point, at most 64 steps: four points along v give 8 steps, or 9
        // samples with both ends of the domain, and the largest grid has 65 × 65 samples.
        std::size_t const nv = std::min<std::size_t>(2 * s.vCount, 64);
        double best = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i <= nu; ++i) {
            for (std::size_t j = 0; j <= nv; ++j) {
                Uv const c{u0 + (u1 - u0) * static_cast<double>(i) / static_cast<double>(nu),
                           v0 + (v1 - v0) * static_cast<double>(j) / static_cast<double>(nv)};
                Vector3 const e = minus(s.at(c[0], c[1]), p);
                // Keeps the first of equally near samples, so of two samples on a seam the one at
                // the start of the direction wins.
                if (dot(e, e) < best) {
                    best = dot(e, e);
                    uv = c;
                }
            }
        }
    } else {
        // A hint laid out beyond the seam is legal input; it is folded back first, so the result
        // lies in the base period and the caller has to unwrap it again.
        uv = inside(*hint);
    }
    // Gauss-Newton on |S(u, v) - p|², kept inside the domain, until the point is reached (within rounding of the
    // net's size) or the step stops moving.
    double const reached = 1e-10 * s.size;
    Vector3 du{};
    Vector3 dv{};
    Vector3 e{};
    for (int iteration = 0; iteration < 40; ++iteration) {
        // One evaluation supplies the residual and both derivatives at the present uv; the outputs
        // after the loop are built from these three.
        e = minus(p, s.at(uv[0], uv[1], &du, &dv));
        if (dot(e, e) <= reached * reached) {
            break;
        }
        // a, b and c are the entries of the 2 × 2 normal matrix, ru and rv its right-hand side:
        // the residual projected on the two derivatives.
        double const a = dot(du, du);
        double const b = dot(du, dv);
        double const c = dot(dv, dv);
        double const ru = dot(du, e);
        double const rv = dot(dv, e);
        // Damped (Levenberg-Marquardt), so that near a pole, where one parameter hardly moves the point, it is not
        // thrown far for a residual it cannot mend.
        double const damping = 1e-3 * (a + c) + 1e-300;
        double const da = a + damping;
        double const dc = c + damping;
        // Solved by Cramer's rule. When both derivatives vanish the determinant underflows to 0,
        // both steps become 0 and the search ends as settled.
        double const det = da * dc - b * b;
        double const stepU = det > 0 ? (dc * ru - b * rv) / det : 0.0;
        double const stepV = det > 0 ? (da * rv - b * ru) / det : 0.0;
        Uv const next = inside({uv[0] + stepU, uv[1] + stepV});
        // The step as taken (a step across a closed direction's seam moves the point little, not a period).
        double const movedU = uPeriod > 0 ? std::abs(stepU) : std::abs(next[0] - uv[0]);
        double const movedV = vPeriod > 0 ? std::abs(stepV) : std::abs(next[1] - uv[1]);
        // Measured against the width of the domain, as parameters have no unit of their own. In an
        // open direction the movement is taken after clamping, so a search pressed against a side
        // for a point beyond the edge counts as settled there.
        bool const settled = movedU <= 1e-12 * (u1 - u0) && movedV <= 1e-12 * (v1 - v0);
        if (settled) {
            break;
        }
        uv = next;
    }
    // du, dv and e are those at uv: the search stops before a step it does not take.
    if (normal != nullptr) {
        *normal = splineNormal(du, dv);
    }
    if (distance != nullptr) {
        *distance = std::sqrt(dot(e, e));
    }
    return uv;
}

// The point of a B-spline surface at uv and its unit normal (at a pole, that of the points next to it).
Vector3 splineAt(BSplineSurface const& spline, Uv const& uv, Vector3* normal)
{
    // The parameters must already lie in the domain; Surface::at wraps closed directions before it
    // calls this.
    double const u = uv[0];
    double const v = uv[1];
    Vector3 du{};
    Vector3 dv{};
    Vector3 const p = spline.at(u, v, &du, &dv);
    // Without a request for a normal the pole handling below is skipped, which is the cheaper path
    // for callers that need positions alone.
    if (normal == nullptr) {
        return p;
    }
    // Worked out here and not through splineNormal, because a zero result must lead to a search
    // nearby and not be handed on.
    Vector3 n = cross(du, dv);
    double const size = dot(du, du) + dot(dv, dv);
    // |n| > 1e-9 (|du|² + |dv|²), compared squared.
    if (!(dot(n, n) > 1e-18 * size * size)) {
        // A pole (a row of control points in one place): the normal of the points next to it, a step towards the
        // middle of the domain.
        double const uMiddle = (spline.uStart() + spline.uEnd()) / 2;
        double const vMiddle = (spline.vStart() + spline.vEnd()) / 2;
        for (double step = 1e-6; step < 0.1; step *= 10) {
            // The step is a share of the way to the middle: from u = 0 with the middle at 0.5, the
            // first try is u = 5e-7. Going towards the middle keeps the sample inside the domain
            // from whichever side the pole lies on, and p stays the point at the pole itself.
            double const nu = u + step * (uMiddle - u);
            double const nv = v + step * (vMiddle - v);
            (void)spline.at(nu, nv, &du, &dv);
            n = cross(du, dv);
            // The bound is stricter than the 1e-9 that led here, so that a barely usable normal,
            // mostly rounding, is passed over for a larger step. When no step qualifies, the last
            // one tried supplies the normal.
            if (std::sqrt(dot(n, n)) > 1e-6 * (dot(du, du) + dot(dv, dv))) {
                break;
            }
        }
    }
    *normal = normalised(n);
    return p;
}

} // namespace

// What u and v mean depends on the kind: lengths on a plane, angle and height on a cylinder or
// cone, two angles on a sphere or torus, arc length and distance on an extrusion, angle and arc
// length on a revolution. `parameters` uses the same meanings, so a change to one has to be made
// in both.
Vector3 Surface::at(Uv const& uv, Vector3* normal) const
{
    if (kind == Kind::bspline) {
        // Apart from the others: no frame, no angles to work out. A closed direction is laid out unwrapped across
        // its seam: brought back into the domain here.
        return splineAt(spline, {wrapInto(uv[0], spline.uStart(), uPeriod), wrapInto(uv[1], spline.vStart(), vPeriod)},
                        normal);
    }
    double const u = uv[0];
    double const v = uv[1];
    Vector3 const o = originOf(frame);
    Vector3 const x = axis(frame, 0);
    Vector3 const y = axis(frame, 1);
    Vector3 const z = axis(frame, 2);
    // Direction from the axis at angle u, shared by the round kinds. For the kinds where u is a
    // length it is computed but not used.
    Vector3 const radial = add(scaled(x, std::cos(u)), scaled(y, std::sin(u)));
    Vector3 p{};
    Vector3 n{};
    switch (kind) {
    case Kind::plane:
        p = add(o, add(scaled(x, u), scaled(y, v)));
        n = z;
        break;
    case Kind::cylinder:
        p = add(o, add(scaled(radial, radius), scaled(z, v)));
        n = radial;
        break;
    case Kind::cone: {
        // `second` is the tangent of the semi-angle, so the radius changes linearly with height.
        // With radius 2 and second 0.5, v = -6 gives rho = -1: past the apex, where the point
        // falls on the opposite side of the axis.
        double const rho = radius + v * second;
        p = add(o, add(scaled(radial, rho), scaled(z, v)));
        // The normal changes sign with rho so that it points away from the axis on both sides of
        // the apex; at the apex itself the first form is used.
        n = rho >= 0 ? normalised(minus(radial, scaled(z, second))) : normalised(minus(scaled(z, second), radial));
        break;
    }
    case Kind::sphere:
        // v is the latitude. At v = π/2 the cosine vanishes and the normal is the z axis for every
        // u up to rounding, so a pole needs no special case here.
        n = add(scaled(radial, std::cos(v)), scaled(z, std::sin(v)));
        p = add(o, scaled(n, radius));
        break;
    case Kind::torus:
        // `radius` reaches the centre of the tube and `second` is the tube's own radius; v turns
        // round the tube, starting on its outer side.
        n = add(scaled(radial, std::cos(v)), scaled(z, std::sin(v)));
        p = add(o, add(scaled(radial, radius), scaled(n, second)));
        break;
    case Kind::extrusion: {
        // u is the arc length along the curve and v the distance along the unit direction. The
        // normal is zero where the tangent is parallel to the direction.
        Vector3 tangent{};
        p = add(polylineAt(*this, u, &tangent), scaled(direction, v));
        n = normalised(cross(tangent, direction));
        break;
    }
    case Kind::revolution: {
        Vector3 tangent{};
        // The curve's point is taken relative to the axis point before it is turned, since
        // rotateAbout turns about an axis through the origin.
        Vector3 const c = polylineAt(*this, v, &tangent);
        p = add(axisPoint, rotateAbout(minus(c, axisPoint), direction, u));
        // For a point on the axis, w is parallel to the direction, the cross product vanishes and
        // the normal comes out zero.
        Vector3 const w = minus(p, axisPoint);
        // Su = V × (p - A); Sv = the rotated tangent.
        n = normalised(cross(cross(direction, w), rotateAbout(tangent, direction, u)));
        break;
    }
    // Handled by the early return above; the case keeps the switch complete.
    case Kind::bspline:
        break;
    }
    if (normal != nullptr) {
        *normal = n;
    }
    return p;
}

// The inverse of `at` for points on the surface. `hint`, `normal` and `distance` are passed on for
// the B-spline kind alone: for the other kinds the two outputs are left untouched, so a caller
// must not read them there.
Uv Surface::parameters(Vector3 const& p, Uv const* hint, Vector3* normal, double* distance) const
{
    Vector3 const d = minus(p, originOf(frame));
    double const lx = dot(d, axis(frame, 0));
    double const ly = dot(d, axis(frame, 1));
    double const lz = dot(d, axis(frame, 2));
    // Lies between -π and π, so neighbouring points on either side of the seam get values almost
    // 2π apart until the caller unwraps them. On the axis, where both arguments are 0, the angle
    // is arbitrary.
    double const angle = std::atan2(ly, lx);
    switch (kind) {
    case Kind::plane:
        return {lx, ly};
    case Kind::cylinder:
    case Kind::cone:
        // For a cone too, v is the height along the axis and not the length along the slope, to
        // match `at`.
        return {angle, lz};
    case Kind::sphere:
        return {angle, std::atan2(lz, std::hypot(lx, ly))};
    case Kind::torus:
        // Subtracting `radius` moves the origin to the tube's centre. With radius 5, a point 5
        // from the axis at height 1 gives atan2(1, 0) = π/2, the top of the tube.
        return {angle, std::atan2(lz, std::hypot(lx, ly) - radius)};
    case Kind::extrusion: {
        Vector3 const planeNormal = axis(frame, 2);
        // The height above the profile's plane divided by the direction's share along the plane
        // normal is the distance travelled: height 3 with a share of 0.5 gives v = 6. For a
        // direction lying in the plane that quotient is useless, and the distance from the frame's
        // origin along the direction is taken instead.
        double const along = dot(direction, planeNormal);
        double const v = std::abs(along) > 1e-9 ? lz / along : dot(d, direction);
        // Sliding the point back by v puts it in the plane of the curve, where the nearest place
        // gives the arc length.
        return {nearestOnPolyline(*this, minus(p, scaled(direction, v))), v};
    }
    case Kind::revolution: {
        Vector3 const w = minus(p, axisPoint);
        // Splits the offset into a height along the axis and a part square to it; the angle of
        // that second part is measured from `reference`, which readSurface makes perpendicular to
        // the axis.
        double const h = dot(w, direction);
        Vector3 const r = minus(w, scaled(direction, h));
        double const u = std::atan2(dot(r, cross(direction, reference)), dot(r, reference));
        // The point turned back to angle 0: same height and same distance from the axis, now on
        // the side of `reference`, so it can be compared with the curve as stored.
        Vector3 const back = add(axisPoint, add(scaled(direction, h), scaled(reference, std::sqrt(dot(r, r)))));
        return {u, nearestOnPolyline(*this, back)};
    }
    case Kind::bspline:
        return splineParameters(spline, p, hint, normal, distance, uPeriod, vPeriod);
    }
    return {0, 0};
}

namespace {

std::optional<double> numberAt(ExtractContext const& context, Entity const& entity, std::size_t i)
{
    Value const* const value = context.attribute(entity, i);
    return value != nullptr ? context.number(*value) : std::nullopt;
}

// `ok` can be cleared here but not set, so one flag gathers the outcome of several lists. A value
// that is no number still takes a place, as 0, which keeps the positions of the others.
std::vector<double> numbers(ExtractContext const& context, std::span<Value const> values, bool& ok)
{
    std::vector<double> out;
    out.reserve(values.size());
    for (Value const& value : values) {
        std::optional<double> const x = context.number(value);
        ok = ok && x && std::isfinite(*x);
        out.push_back(x.value_or(0));
    }
    return out;
}

// Strict about the kind: a value not stored as an integer clears `ok` and counts as 0, with no
// rounding of reals.
std::vector<std::int64_t> integers(std::span<Value const> values, bool& ok)
{
    std::vector<std::int64_t> out;
    out.reserve(values.size());
    for (Value const& value : values) {
        ok = ok && value.kind == ValueKind::integer;
        out.push_back(value.kind == ValueKind::integer ? value.integer() : 0);
    }
    return out;
}

std::optional<int> degreeAt(ExtractContext const& context, Entity const& entity, std::size_t i)
{
    Value const* const value = context.attribute(entity, i);
    // The range is checked on the wide integer before the cast, so a huge value cannot wrap into a
    // plausible degree.
    if (value == nullptr || value->kind != ValueKind::integer || value->integer() < 1 ||
        value->integer() > maxBSplineDegree) {
        return std::nullopt;
    }
    return static_cast<int>(value->integer());
}

bool positiveWeights(std::vector<double> const& weights)
{
    // Positive weights keep the denominator of a rational spline away from zero. NaN fails w > 0,
    // and an empty list passes, so the callers compare the count as well.
    return std::all_of(weights.begin(), weights.end(), [](double w) { return w > 0 && std::isfinite(w); });
}

// The swept curve of a surface of extrusion or revolution: the Curve of an IfcArbitraryOpenProfileDef (or the
// OuterCurve of a closed one), placed by `frame`, with its arc lengths.
bool readSweptCurve(GeometryReader& reader, Entity const& surface, Surface& out)
{
    // Needs out.frame to be set by the caller beforehand, because the points are stored after that
    // transform. A false result can leave `out` partly filled; both callers then drop it.
    ExtractContext const& context = reader.context();
    Entity const* const profile = context.referenced(surface, 0, {}, "SweptCurve", false);
    Entity const* const curve = profile != nullptr ? context.referenced(*profile, 2, {}, "the profile's curve", false)
                                                   : nullptr;
    std::optional<CurvePoints> const points = curve != nullptr ? readCurve(reader, *curve) : std::nullopt;
    if (!points) {
        return false;
    }
    out.curve.clear();
    // The first point has length 0, and later points add one entry each, which keeps the two lists
    // the same size. Stored points (0,0,0), (3,0,0), (3,4,0) give lengths 0, 3 and 7.
    out.curveLength.assign(1, 0.0);
    for (Vector3 const& p : points->points) {
        Vector3 const q = transformPoint(p, out.frame);
        if (!out.curve.empty()) {
            Vector3 const d = minus(q, out.curve.back());
            out.curveLength.push_back(out.curveLength.back() + std::sqrt(dot(d, d)));
        }
        out.curve.push_back(q);
    }
    // Rejects a curve whose points all coincide as well as one with a single point; polylineAt
    // relies on there being a piece to choose.
    return out.curve.size() >= 2 && out.curveLength.back() > 0;
}

} // namespace

std::optional<BSplineCurve> readBSplineCurve(GeometryReader& reader, Entity const& curve)
{
    // IfcBSplineCurveWithKnots(Degree, ControlPointsList, CurveForm, ClosedCurve, SelfIntersect, KnotMultiplicities,
    // Knots, KnotSpec); IfcRationalBSplineCurveWithKnots(..., WeightsData)
    ExtractContext const& context = reader.context();
    // Unreadable parts are replaced by placeholders and clear `ok`, so the reading runs through to
    // one common check, and no curve holding a placeholder is returned.
    BSplineCurve out;
    std::optional<int> const degree = degreeAt(context, curve, 0);
    bool ok = degree.has_value();
    out.degree = degree.value_or(1);
    for (Value const& value : context.list(curve, 1)) {
        Entity const* const point = context.referencedBy(curve, value, {context.types.cartesianPoint}, "a control point");
        std::optional<Vector3> const p = point != nullptr ? readPoint(reader, *point) : std::nullopt;
        ok = ok && p.has_value();
        out.points.push_back(p.value_or(Vector3{}));
    }
    std::vector<std::int64_t> const multiplicities = integers(context.list(curve, 5), ok);
    std::vector<double> const knots = numbers(context, context.list(curve, 6), ok);
    if (context.typeName(curve) == "IFCRATIONALBSPLINECURVEWITHKNOTS") {
        out.weights = numbers(context, context.list(curve, 8), ok);
        // One weight per control point, in the same order; for the type without weights the list
        // stays empty.
        ok = ok && out.weights.size() == out.points.size() && positiveWeights(out.weights);
    }
    // The file gives distinct knots with their multiplicities, while evaluation wants them written
    // out. This is tried after the other checks have passed, so placeholder values do not reach
    // it.
    std::optional<std::vector<double>> full =
        ok ? expandKnots(knots, multiplicities, out.points.size(), out.degree) : std::nullopt;
    if (!full) {
        context.report(curve, "the B-spline curve's degree, points, knots or weights do not fit together: left out");
        return std::nullopt;
    }
    out.knots = std::move(*full);
    return out;
}

namespace {

// True when the surface's two ends along u (`alongU`) or v are one curve, within `tolerance`: with clamped knots,
// when the net's first and last rows are the same points (their weights in proportion, so that the rows' curves are
// the same); with other knots (a net wrapped round), when the ends' curves meet at points of every span.
bool closes(BSplineSurface const& s, bool alongU, double tolerance)
{
    // `count` is the number of net rows along the tested direction and `across` the number of
    // points in each of them.
    std::size_t const count = alongU ? s.uCount : s.vCount;
    std::size_t const across = alongU ? s.vCount : s.uCount;
    int const degree = alongU ? s.uDegree : s.vDegree;
    std::vector<double> const& knots = alongU ? s.uKnots : s.vKnots;
    // Two rows that coincide enclose nothing, so three are the least that can close. An empty
    // domain has no period; the negated comparison rejects NaN ends too.
    if (count < 3 || !(s.uEnd() > s.uStart() && s.vEnd() > s.vStart())) {
        return false;
    }
    // i counts along the tested direction and j across it, whichever of u and v that is; the
    // result indexes the points and the weights alike.
    auto const at = [&](std::size_t i, std::size_t j) { return alongU ? i * s.vCount + j : j * s.vCount + i; };
    auto const near = [&](Vector3 const& a, Vector3 const& b) {
        Vector3 const d = minus(a, b);
        return dot(d, d) <= tolerance * tolerance;
    };
    if (clamped(knots, degree)) {
        for (std::size_t j = 0; j < across; ++j) {
            std::size_t const first = at(0, j);
            std::size_t const last = at(count - 1, j);
            if (!near(s.points[first], s.points[last])) {
                return false;
            }
            if (!s.weights.empty()) {
                // A common factor on all weights of a row leaves its curve unchanged, so ratios
                // are compared, multiplied out to avoid dividing. Weights 1, 2 in the first row
                // and 2, 4 in the last give 4 · 1 = 2 · 2 for j = 1 and agree.
                double const a = s.weights[last] * s.weights[at(0, 0)];
                double const b = s.weights[first] * s.weights[at(count - 1, 0)];
                if (std::abs(a - b) > 1e-9 * std::max(a, b)) {
                    return false;
                }
            }
        }
        return true;
    }
    std::vector<double> const& others = alongU ? s.vKnots : s.uKnots;
    int const otherDegree = alongU ? s.vDegree : s.uDegree;
    double const start = alongU ? s.uStart() : s.vStart();
    double const end = alongU ? s.uEnd() : s.vEnd();
    // Runs over the knot spans inside the other direction's domain: with degree 2 and 8 knots, k
    // goes from 2 to 4, covering knots 2 to 5. A repeated knot makes a span of no width, which
    // merely tests one point again.
    for (std::size_t k = static_cast<std::size_t>(otherDegree); k + static_cast<std::size_t>(otherDegree) + 1 < others.size(); ++k) {
        for (double const share : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            double const t = others[k] + share * (others[k + 1] - others[k]);
            Vector3 const a = alongU ? s.at(start, t) : s.at(t, start);
            Vector3 const b = alongU ? s.at(end, t) : s.at(t, end);
            if (!near(a, b)) {
                return false;
            }
        }
    }
    return true;
}

std::optional<Surface> readSpline(GeometryReader& reader, Entity const& entity)
{
    // IfcBSplineSurfaceWithKnots(UDegree, VDegree, ControlPointsList, SurfaceForm, UClosed, VClosed, SelfIntersect,
    // UMultiplicities, VMultiplicities, UKnots, VKnots, KnotSpec); IfcRationalBSplineSurfaceWithKnots(..., WeightsData)
    ExtractContext const& context = reader.context();
    Surface out;
    out.kind = Surface::Kind::bspline;
    BSplineSurface& s = out.spline;
    std::optional<int> const uDegree = degreeAt(context, entity, 0);
    std::optional<int> const vDegree = degreeAt(context, entity, 1);
    bool ok = uDegree && vDegree;
    s.uDegree = uDegree.value_or(1);
    s.vDegree = vDegree.value_or(1);
    std::span<Value const> const rows = context.list(entity, 2);
    s.uCount = rows.size();
    for (Value const& row : rows) {
        std::span<Value const> const columns = context.file.elements(row);
        // vCount is 0 until the first row sets it; later rows must have the same length, or the
        // index i · vCount + j would reach the wrong point.
        ok = ok && (s.vCount == 0 || columns.size() == s.vCount) && !columns.empty();
        s.vCount = columns.size();
        for (Value const& value : columns) {
            Entity const* const point =
                context.referencedBy(entity, value, {context.types.cartesianPoint}, "a control point");
            std::optional<Vector3> const p = point != nullptr ? readPoint(reader, *point) : std::nullopt;
            ok = ok && p.has_value();
            s.points.push_back(p.value_or(Vector3{}));
        }
    }
    std::vector<std::int64_t> const uMultiplicities = integers(context.list(entity, 7), ok);
    std::vector<std::int64_t> const vMultiplicities = integers(context.list(entity, 8), ok);
    std::vector<double> const uKnots = numbers(context, context.list(entity, 9), ok);
    std::vector<double> const vKnots = numbers(context, context.list(entity, 10), ok);
    if (context.typeName(entity) == "IFCRATIONALBSPLINESURFACEWITHKNOTS") {
        for (Value const& row : context.list(entity, 12)) {
            std::vector<double> const w = numbers(context, context.file.elements(row), ok);
            // The weights are appended row by row in the order of the points, so a single index
            // serves both. The total is checked after the loop, which catches missing or extra
            // rows.
            ok = ok && w.size() == s.vCount;
            s.weights.insert(s.weights.end(), w.begin(), w.end());
        }
        ok = ok && s.weights.size() == s.points.size() && positiveWeights(s.weights);
    }
    std::optional<std::vector<double>> u = ok ? expandKnots(uKnots, uMultiplicities, s.uCount, s.uDegree) : std::nullopt;
    std::optional<std::vector<double>> v = ok ? expandKnots(vKnots, vMultiplicities, s.vCount, s.vDegree) : std::nullopt;
    if (!u || !v) {
        context.report(entity, "the B-spline surface's degrees, points, knots or weights do not fit together: left out");
        return std::nullopt;
    }
    // The knots must be in place before the calls of `closes` below, which evaluate the domain
    // and, for unclamped knots, the surface.
    s.uKnots = std::move(*u);
    s.vKnots = std::move(*v);
    // A pole is a side of the net whose control points all coincide.
    auto const collapsed = [&](std::size_t first, std::size_t step, std::size_t count) {
        for (std::size_t k = 1; k < count; ++k) {
            // An exact comparison, with no tolerance: points that differ in the last digit do not
            // count as a pole.
            if (s.points[first + k * step] != s.points[first]) {
                return false;
            }
        }
        return true;
    };
    Vector3 low = s.points.front();
    Vector3 high = low;
    for (Vector3 const& p : s.points) {
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    // The diagonal of the net's bounding box sets the scale for the relative tolerances of the
    // search. The lower bound keeps it above zero when all points coincide.
    s.size = std::max(std::sqrt(dot(minus(high, low), minus(high, low))), std::numeric_limits<double>::min());
    // The flags UClosed and VClosed are only the writer's word (often UNKNOWN, sometimes wrong): a direction is
    // closed when the net says so.
    double const tolerance = std::max(reader.precision(), 1e-9 * s.size);
    // The period is the width of the domain, and 0 marks an open direction, which is how wrapInto
    // and splineParameters read it.
    out.uPeriod = closes(s, true, tolerance) ? s.uEnd() - s.uStart() : 0.0;
    out.vPeriod = closes(s, false, tolerance) ? s.vEnd() - s.vStart() : 0.0;
    // The four sides as start, stride and count: for uCount 4 and vCount 3 they are points 0 to 2,
    // points 9 to 11, points 0, 3, 6, 9 and points 2, 5, 8, 11.
    out.mayCollapse = collapsed(0, 1, s.vCount) || collapsed((s.uCount - 1) * s.vCount, 1, s.vCount) ||
                      collapsed(0, s.vCount, s.uCount) || collapsed(s.vCount - 1, s.vCount, s.uCount);
    return out;
}

} // namespace

// Picks the reader by the entity's type name. An empty result means the surface is left out, and
// the caller must handle it; values that passed the checks are stored in the form `at` and
// `parameters` expect.
std::optional<Surface> readSurface(GeometryReader& reader, Entity const& entity)
{
    ExtractContext const& context = reader.context();
    // A complex entity gets an empty name, matches none of the types below and ends in the report
    // of an unreadable type.
    std::string_view const type = entity.complex ? std::string_view() : context.typeName(entity);
    if (type == "IFCBSPLINESURFACEWITHKNOTS" || type == "IFCRATIONALBSPLINESURFACEWITHKNOTS") {
        return readSpline(reader, entity);
    }
    Surface out;
    if (type == "IFCSURFACEOFLINEAREXTRUSION") {
        // (SweptCurve, Position, ExtrudedDirection, Depth)
        out.kind = Surface::Kind::extrusion;
        out.mayCollapse = false;
        // Read before readSweptCurve, which places the curve's points by this frame.
        out.frame = readPosition3D(reader, entity, 1);
        std::optional<Vector3> const direction = readDirection(reader, entity, 2, false);
        if (!direction || !readSweptCurve(reader, entity, out)) {
            context.report(entity, "the surface of extrusion cannot be read: left out");
            return std::nullopt;
        }
        // Made unit length so that v is a true distance. The Depth is not read: `at` accepts any
        // v, so the surface has no end along the direction.
        out.direction = normalised(transformDirection(*direction, out.frame));
        return out;
    }
    if (type == "IFCSURFACEOFREVOLUTION") {
        // (SweptCurve, Position, AxisPosition: IfcAxis1Placement(Location, Axis))
        out.kind = Surface::Kind::revolution;
        out.frame = readPosition3D(reader, entity, 1);
        out.uPeriod = 2 * pi;
        Entity const* const axisPlacement = context.referenced(entity, 2, {}, "AxisPosition", false);
        Entity const* const location = axisPlacement != nullptr ? context.referenced(*axisPlacement, 0,
                                                                                     {context.types.cartesianPoint},
                                                                                     "Location", false)
                                                                : nullptr;
        std::optional<Vector3> const point = location != nullptr ? readPoint(reader, *location) : std::nullopt;
        std::optional<Vector3> const direction =
            axisPlacement != nullptr ? readDirection(reader, *axisPlacement, 1, true) : std::nullopt;
        // A missing Axis is no failure, as the frame's z axis replaces it below; a missing
        // location or curve is.
        if (!point || !readSweptCurve(reader, entity, out)) {
            context.report(entity, "the surface of revolution cannot be read: left out");
            return std::nullopt;
        }
        // The curve has already been moved by the frame, so the axis point and direction are moved
        // likewise before the two are compared.
        out.axisPoint = transformPoint(*point, out.frame);
        out.direction = normalised(transformDirection(direction.value_or(Vector3{0, 0, 1}), out.frame));
        // Parameter 0 turns through the curve's point farthest from the axis.
        double farthest = 0;
        // The farthest point gives the best-conditioned direction, as one near the axis would make
        // `reference` mostly rounding. Removing the part along the axis leaves it perpendicular,
        // as `parameters` needs.
        for (Vector3 const& c : out.curve) {
            Vector3 const w = minus(c, out.axisPoint);
            Vector3 const r = minus(w, scaled(out.direction, dot(w, out.direction)));
            if (dot(r, r) > farthest) {
                farthest = dot(r, r);
                out.reference = normalised(r);
            }
        }
        // A curve on the axis sweeps no area and leaves `reference` unset. The negated form would
        // also catch a NaN.
        if (!(farthest > 0)) {
            context.report(entity, "the surface of revolution's curve lies on its axis: left out");
            return std::nullopt;
        }
        return out;
    }
    static constexpr std::array<std::pair<std::string_view, Surface::Kind>, 5> elementary{{
        {"IFCPLANE", Surface::Kind::plane},
        {"IFCCYLINDRICALSURFACE", Surface::Kind::cylinder},
        {"IFCCONICALSURFACE", Surface::Kind::cone},
        {"IFCSPHERICALSURFACE", Surface::Kind::sphere},
        {"IFCTOROIDALSURFACE", Surface::Kind::torus},
    }};
    auto const it = std::find_if(elementary.begin(), elementary.end(), [&](auto const& k) { return k.first == type; });
    if (it == elementary.end()) {
        context.report(entity, "a surface of type " + (entity.complex ? std::string("(complex)") : shortenedText(type)) +
                                   " cannot be read: left out");
        return std::nullopt;
    }
    out.kind = it->second;
    // The kinds with a place where a whole circle of u values meets in one point: the poles of a
    // sphere and the apex of a cone.
    out.mayCollapse = out.kind == Surface::Kind::sphere || out.kind == Surface::Kind::cone;
    out.frame = readPosition3D(reader, entity, 0);
    // A plane has neither radius nor period; the other four kinds go once round in u.
    if (out.kind != Surface::Kind::plane) {
        out.uPeriod = 2 * pi;
        std::optional<double> const r = readPositiveLength(reader, entity, 1, "the radius");
        if (!r) {
            return std::nullopt;
        }
        out.radius = *r;
    }
    if (out.kind == Surface::Kind::torus) {
        std::optional<double> const minor = readPositiveLength(reader, entity, 2, "the minor radius");
        if (!minor) {
            return std::nullopt;
        }
        out.second = *minor;
        out.vPeriod = 2 * pi;
    }
    if (out.kind == Surface::Kind::cone) {
        std::optional<double> const angle = numberAt(context, entity, 2);
        // The angle is stored in the file's own unit. With degrees, 30 · π/180 is about 0.524,
        // whose tangent 0.577 is the growth of the radius per unit of height.
        double const radians = angle.value_or(0) * reader.planeAngleUnit();
        // Both bounds are excluded: at 0 the cone would be a cylinder, and at a right angle the
        // tangent has no finite value. A NaN fails the comparison as well.
        if (!angle || !(radians > 0 && radians < pi / 2)) {
            context.report(entity, "the cone's semi-angle is not between 0 and a right angle: left out");
            return std::nullopt;
        }
        out.second = std::tan(radians);
    }
    return out;
}

} // namespace zet::ifc::geometry
