#include "Ifc/Geometry/Alignment/AlignmentCurvePrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

constexpr double pi = std::numbers::pi;

Vec2 rotate(Vec2 const& v, Vec2 const& axis)
{
    return {v[0] * axis[0] - v[1] * axis[1], v[0] * axis[1] + v[1] * axis[0]};
}

Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector3 unit(Vector3 const& v)
{
    double const l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return l > 0 ? Vector3{v[0] / l, v[1] / l, v[2] / l} : Vector3{1, 0, 0};
}

// Heading of a spiral at arc length s: the integral of its curvature law from 0.
double spiralHeading(ParentCurve const& c, double s)
{
    double heading = s * (c.c[0] + s * (c.c[1] / 2 + s * (c.c[2] / 3 + s * c.c[3] / 4)));
    if (c.cosine != 0) {
        heading += c.cosine * c.period / pi * std::sin(pi * s / c.period);
    }
    if (c.sine != 0) {
        heading += c.sine * c.period / (2 * pi) * (1 - std::cos(2 * pi * s / c.period));
    }
    return heading;
}

// ∫₀ˢ (cos θ, sin θ) by composite 5-point Gauss–Legendre; pieces short enough in length and in turn that the
// error stays far below any model tolerance.
Vec2 spiralPosition(ParentCurve const& c, double s)
{
    static constexpr std::array<double, 5> nodes{0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                                 0.9061798459386640};
    static constexpr std::array<double, 5> weights{0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                                   0.2369268850561891, 0.2369268850561891};
    double const turn = std::abs(spiralHeading(c, s));
    // A length or turn that is not finite gives no position at all, rather than a count cast from NaN.
    auto const count = boundedCount(std::abs(s) / 20.0 + turn / 0.05, 1, 4096);
    if (!count) {
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    auto const pieces = static_cast<int>(*count);
    double const h = s / pieces;
    Vec2 sum{0, 0};
    for (int k = 0; k < pieces; ++k) {
        double const mid = (k + 0.5) * h;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            double const theta = spiralHeading(c, mid + nodes[n] * h / 2);
            sum[0] += weights[n] * std::cos(theta);
            sum[1] += weights[n] * std::sin(theta);
        }
    }
    return {sum[0] * h / 2, sum[1] * h / 2};
}

} // namespace

void ParentCurve::evaluate(double s, Vec2& position, Vec2& tangent) const
{
    Vec2 p{s, 0};
    Vec2 t{1, 0};
    switch (kind) {
    case Kind::line:
        break;
    case Kind::circle: {
        double const a = s / radius;
        p = {radius * std::cos(a), radius * std::sin(a)};
        t = {-std::sin(a), std::cos(a)};
        break;
    }
    case Kind::spiral: {
        p = spiralPosition(*this, s);
        double const theta = spiralHeading(*this, s);
        t = {std::cos(theta), std::sin(theta)};
        break;
    }
    case Kind::polyline: {
        // Clamped to the corners' range; beyond the ends the end segments run on straight.
        auto const it = std::upper_bound(lengths.begin(), lengths.end(), s);
        std::size_t i = it == lengths.begin() ? 0 : static_cast<std::size_t>(it - lengths.begin()) - 1;
        i = std::min(i, points.size() - 2);
        Vec2 const d{points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1]};
        double const l = lengths[i + 1] - lengths[i];
        t = l > 0 ? Vec2{d[0] / l, d[1] / l} : Vec2{1, 0};
        double const u = s - lengths[i];
        p = {points[i][0] + t[0] * u, points[i][1] + t[1] * u};
        break;
    }
    }
    Vec2 const q = rotate(p, axis);
    position = {origin[0] + q[0], origin[1] + q[1]};
    tangent = rotate(t, axis);
}

double ParentCurve::curvature(double s) const
{
    switch (kind) {
    case Kind::circle:
        return 1.0 / radius;
    case Kind::spiral: {
        double k = c[0] + s * (c[1] + s * (c[2] + s * c[3]));
        if (cosine != 0) {
            k += cosine * std::cos(pi * s / period);
        }
        if (sine != 0) {
            k += sine * std::sin(2 * pi * s / period);
        }
        return k;
    }
    case Kind::polyline:
        // Corners are stations already: between them the curve is straight.
    case Kind::line:
        break;
    }
    return 0;
}

void PlacedSegment::evaluate(double t, Vec2& position, Vec2& tangent) const
{
    double const sign = length < 0 ? -1.0 : 1.0;
    Vec2 p{};
    Vec2 d{};
    parent.evaluate(start + sign * t, p, d);
    d = {d[0] * sign, d[1] * sign};
    // The rotation that takes the parent's direction at the start onto the placement's.
    Vec2 const r{parentDirection[0] * direction[0] + parentDirection[1] * direction[1],
                 parentDirection[0] * direction[1] - parentDirection[1] * direction[0]};
    Vec2 const q = rotate({p[0] - parentStart[0], p[1] - parentStart[1]}, r);
    position = {origin[0] + q[0], origin[1] + q[1]};
    tangent = rotate(d, r);
}

double AlignmentCurve::heightAt(double distance, double& slope) const
{
    slope = 0;
    if (vertical.empty()) {
        return 0;
    }
    // The segment whose start is the last at or before `distance`; segments run forward in distance.
    std::size_t i = 0;
    while (i + 1 < vertical.size() && vertical[i + 1].origin[0] <= distance) {
        ++i;
    }
    PlacedSegment const& v = vertical[i];
    double const span = std::abs(v.length);
    // Solve x(t) = distance for t on the segment by bisection: x grows with t along a vertical layout.
    double lo = 0;
    double hi = span;
    Vec2 p{};
    Vec2 d{};
    v.evaluate(hi, p, d);
    if (distance >= p[0] || span == 0) {
        // Past the segment's end (the last one, or a gap): continue along its end tangent.
        double const run = distance - p[0];
        slope = std::abs(d[0]) > 1e-12 ? d[1] / d[0] : 0;
        return p[1] + slope * run;
    }
    for (int k = 0; k < 60 && hi - lo > 1e-10 * std::max(1.0, span); ++k) {
        double const mid = (lo + hi) / 2;
        v.evaluate(mid, p, d);
        (p[0] < distance ? lo : hi) = mid;
    }
    v.evaluate((lo + hi) / 2, p, d);
    slope = std::abs(d[0]) > 1e-12 ? d[1] / d[0] : 0;
    return p[1] + slope * (distance - p[0]);
}

CurveFrame AlignmentCurve::at(double distance) const
{
    CurveFrame frame;
    if (horizontal.empty()) {
        return frame;
    }
    double const d = std::clamp(distance, 0.0, length());
    auto const it = std::upper_bound(horizontalStarts.begin(), horizontalStarts.end() - 1, d);
    std::size_t const i =
        it == horizontalStarts.begin() ? 0 : static_cast<std::size_t>(it - horizontalStarts.begin()) - 1;
    PlacedSegment const& h = horizontal[std::min(i, horizontal.size() - 1)];
    Vec2 p{};
    Vec2 t{};
    h.evaluate(std::clamp(d - horizontalStarts[i], 0.0, std::abs(h.length)), p, t);
    double slope = 0;
    double const z = heightAt(d, slope);
    frame.position = {p[0], p[1], z};
    frame.tangent = unit({t[0], t[1], slope});
    frame.up = unit({-slope * t[0], -slope * t[1], 1});
    frame.left = cross(frame.up, frame.tangent);
    if (!cant.empty()) {
        std::size_t k = 0;
        while (k + 1 < cant.size() && cant[k + 1].distance <= d) {
            ++k;
        }
        CantStation c = cant[k];
        if (k + 1 < cant.size() && cant[k + 1].distance > c.distance) {
            CantStation const& n = cant[k + 1];
            double const w = std::clamp((d - c.distance) / (n.distance - c.distance), 0.0, 1.0);
            c.roll += w * (n.roll - c.roll);
            c.lateral += w * (n.lateral - c.lateral);
            c.vertical += w * (n.vertical - c.vertical);
        }
        double const cs = std::cos(c.roll);
        double const sn = std::sin(c.roll);
        Vector3 const up = frame.up;
        Vector3 const left = frame.left;
        // Rolling by a positive angle lifts the left side: left turns towards up, up towards right.
        frame.left = unit({left[0] * cs + up[0] * sn, left[1] * cs + up[1] * sn, left[2] * cs + up[2] * sn});
        frame.up = unit({up[0] * cs - left[0] * sn, up[1] * cs - left[1] * sn, up[2] * cs - left[2] * sn});
        for (int a = 0; a < 3; ++a) {
            frame.position[a] += c.lateral * left[a] + c.vertical * up[a];
        }
    }
    return frame;
}

AlignmentCurves::AlignmentCurves(ExtractContext const& context, PlacementResolver& placements, double planeAngleUnit)
    : context_(context), placements_(placements), planeAngleUnit_(planeAngleUnit)
{}

AlignmentCurve const* AlignmentCurves::curve(Entity const& curve)
{
    auto const key = context_.position(curve);
    auto it = curves_.find(key);
    if (it == curves_.end()) {
        // Entered before reading, so that a curve that refers back to itself ends instead of recursing.
        it = curves_.emplace(key, std::nullopt).first;
        std::optional<AlignmentCurve> read_ = read(curve);
        it = curves_.find(key);
        it->second = std::move(read_);
    }
    return it->second ? &*it->second : nullptr;
}

} // namespace zet::ifc::geometry
