/*
 * Handles curves in space as lists of corners: reading them, measuring them, cutting out a stretch
 * by arc length, and setting up the rings that a sweep joins into a solid. The functions share no
 * state and work on plain corner lists, so a trimmed list can go straight into ringsAlong. Small
 * vector helpers carry the arithmetic, and unit returns nothing for a vector too short to have a
 * direction, leaving each caller to choose a substitute.
 */
#include "Ifc/Geometry/Alignment/Polyline3DPrivate.h"
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zet::ifc::geometry {

namespace {

Vector3 sub(Vector3 const& a, Vector3 const& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vector3 axpy(Vector3 const& a, double s, Vector3 const& b)
{
    return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
}

std::optional<Vector3> unit(Vector3 const& v)
{
    double const l = std::sqrt(dot(v, v));
    if (!(l > 1e-12) || !std::isfinite(l)) {
        return std::nullopt;
    }
    return Vector3{v[0] / l, v[1] / l, v[2] / l};
}

// Skips a point within 1e-9 of the last one, so that neighbouring pieces do not repeat the corner
// they share.
void append(std::vector<Vector3>& out, Vector3 const& p)
{
    if (out.empty() || std::sqrt(dot(sub(out.back(), p), sub(out.back(), p))) > 1e-9) {
        out.push_back(p);
    }
}

} // namespace

std::optional<std::vector<Vector3>> readPolyline3D(GeometryReader& reader, Entity const& curve)
{
    std::optional<CurvePoints> points = readCurve(reader, curve);
    if (!points) {
        return std::nullopt;
    }
    return std::move(points->points);
}

double polylineLength(std::vector<Vector3> const& corners)
{
    double total = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        total += std::sqrt(dot(sub(corners[i], corners[i - 1]), sub(corners[i], corners[i - 1])));
    }
    return total;
}

// Walks the edges with at as the arc length so far and keeps the overlap of each with the range.
// For corners at 0, 10 and 20 on a line, from 4 to 12, the first edge gives 4 and 10, the second
// 10 (dropped by append) and 12.
std::vector<Vector3> trimPolyline(std::vector<Vector3> const& corners, double from, double to)
{
    std::vector<Vector3> out;
    double at = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        Vector3 const d = sub(corners[i], corners[i - 1]);
        double const l = std::sqrt(dot(d, d));
        double const next = at + l;
        if (next >= from && at <= to && l > 0) {
            double const a = std::max(from, at);
            double const b = std::min(to, next);
            append(out, axpy(corners[i - 1], (a - at) / l, d));
            append(out, axpy(corners[i - 1], (b - at) / l, d));
        }
        at = next;
    }
    return out;
}

std::vector<SweepRing> ringsAlong(std::vector<Vector3> const& corners, Vector3 const& firstX)
{
    std::vector<SweepRing> rings;
    std::size_t const n = corners.size();
    if (n < 2) {
        return rings;
    }
    std::vector<Vector3> edges;
    for (std::size_t i = 1; i < n; ++i) {
        // An edge without length has no direction; (1, 0, 0) keeps the list at n - 1 entries.
        edges.push_back(unit(sub(corners[i], corners[i - 1])).value_or(Vector3{1, 0, 0}));
    }
    Vector3 x = axpy(firstX, -dot(firstX, edges[0]), edges[0]);
    if (!unit(x)) {
        // The wanted x lies along the curve: any square direction will do.
        x = std::abs(edges[0][2]) < 0.9 ? cross({0, 0, 1}, edges[0]) : cross({1, 0, 0}, edges[0]);
    }
    x = *unit(x);
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 const in = edges[i == 0 ? 0 : i - 1];
        Vector3 const out = edges[i == n - 1 ? n - 2 : i];
        // The sum of two unit edges points along their bisector. If the curve turns straight back
        // the sum vanishes, and the outgoing edge is used.
        Vector3 const t = unit(axpy(in, 1.0, out)).value_or(out);
        // Parallel transport: x keeps square to the tangent with the least turn.
        x = unit(axpy(x, -dot(x, t), t)).value_or(x);
        Vector3 const y = cross(t, x);
        // Across a bend the ring lies in the bisecting plane; the profile stretches along the bend's direction
        // by 1 / cos(half the bend) so that the sides stay parallel to the edges.
        double const c = std::clamp(dot(in, t), 0.2, 1.0);
        SweepRing ring;
        ring.origin = corners[i];
        Vector3 const bend = unit(sub(out, in)).value_or(x);
        auto const stretch = [&](Vector3 const& axis) {
            double const along = dot(axis, bend);
            return axpy(axis, along * (1.0 / c - 1.0), bend);
        };
        ring.x = stretch(x);
        ring.y = stretch(y);
        rings.push_back(ring);
    }
    return rings;
}

} // namespace zet::ifc::geometry
