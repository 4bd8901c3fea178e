#include "Ifc/Geometry/Alignment/Polyline3DPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Step/StepString.h"

#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

constexpr double pi = std::numbers::pi;

double dot(Vector3 const& a, Vector3 const& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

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

void append(std::vector<Vector3>& out, Vector3 const& p)
{
    if (out.empty() || std::sqrt(dot(sub(out.back(), p), sub(out.back(), p))) > 1e-9) {
        out.push_back(p);
    }
}

// Corners of an arc of the circle `frame` (radius r) from angle a0 over the signed sweep.
void appendArc(Transform const& frame, double r, double a0, double sweep, std::uint64_t perCircle,
               std::vector<Vector3>& out)
{
    auto const pieces = std::max<std::uint64_t>(
        1, static_cast<std::uint64_t>(std::ceil(std::abs(sweep) / (2 * pi) * static_cast<double>(perCircle))));
    for (std::uint64_t k = 0; k <= pieces; ++k) {
        double const a = a0 + sweep * static_cast<double>(k) / static_cast<double>(pieces);
        append(out, transformPoint({r * std::cos(a), r * std::sin(a), 0}, frame));
    }
}

class Reader {
public:
    explicit Reader(GeometryReader& reader) : reader_(reader), context_(reader.context()) {}

    bool read(Entity const& curve, bool sameSense, std::vector<Vector3>& out)
    {
        std::vector<Vector3> part;
        if (!readPart(curve, part)) {
            return false;
        }
        if (!sameSense) {
            std::reverse(part.begin(), part.end());
        }
        for (Vector3 const& p : part) {
            append(out, p);
        }
        return true;
    }

private:
    GeometryReader& reader_;
    ExtractContext const& context_;
    std::uint32_t depth_ = 0;

    bool point(Entity const& p, Vector3& out) const
    {
        Value const* const c = context_.attribute(p, 0);
        return c != nullptr && context_.readVector(*c, 2, out);
    }

    bool readPart(Entity const& curve, std::vector<Vector3>& out)
    {
        if (++depth_ > reader_.options().maxDepth) {
            context_.report(curve, "curves are nested too deep");
            return false;
        }
        bool const ok = readKind(curve, out);
        --depth_;
        return ok;
    }

    bool readKind(Entity const& curve, std::vector<Vector3>& out)
    {
        std::string_view const type = context_.typeName(curve);
        if (type == "IFCPOLYLINE") {
            for (Value const& v : context_.list(curve, 0)) {
                Entity const* const p = context_.referencedBy(curve, v, {context_.types.cartesianPoint}, "a point");
                Vector3 c{};
                if (p == nullptr || !point(*p, c)) {
                    return false;
                }
                append(out, c);
            }
            if (out.size() < 2) {
                context_.report(curve, "the curve gives fewer than two distinct points: nothing follows it");
                return false;
            }
            return true;
        }
        if (type == "IFCINDEXEDPOLYCURVE") {
            return indexed(curve, out);
        }
        if (type == "IFCCOMPOSITECURVE" || type == "IFCCOMPOSITECURVEONSURFACE") {
            for (Value const& v : context_.list(curve, 0)) {
                Entity const* const segment = context_.referencedBy(curve, v, {}, "a segment");
                // IfcCompositeCurveSegment(Transition, SameSense, ParentCurve)
                Entity const* const parent =
                    segment != nullptr ? context_.referenced(*segment, 2, {}, "ParentCurve", false) : nullptr;
                if (parent == nullptr || !read(*parent, context_.enumeration(*segment, 1) != "F", out)) {
                    return false;
                }
            }
            return out.size() >= 2;
        }
        if (type == "IFCTRIMMEDCURVE") {
            return trimmed(curve, out);
        }
        if (type == "IFCCIRCLE") {
            Transform frame{};
            double r = 0;
            if (!circle(curve, frame, r)) {
                return false;
            }
            appendArc(frame, r, 0, 2 * pi, reader_.options().discretization.numberOfCircleSegments(r), out);
            return true;
        }
        context_.report(curve, "a curve of type " + shortenedText(type) + " cannot be followed here");
        return false;
    }

    bool circle(Entity const& curve, Transform& frame, double& r)
    {
        // IfcCircle(Position, Radius)
        Entity const* const position = context_.referenced(curve, 0, {}, "Position", false);
        std::optional<double> const radius =
            context_.isUnset(curve, 1) ? std::nullopt : context_.number(*context_.attribute(curve, 1));
        if (position == nullptr || !radius || !(*radius > 0) || !std::isfinite(*radius)) {
            context_.report(curve, "the circle has no position or no positive radius");
            return false;
        }
        frame = reader_.placements().axisPlacement(*position);
        r = *radius;
        return true;
    }

    bool indexed(Entity const& curve, std::vector<Vector3>& out)
    {
        // IfcIndexedPolyCurve(Points, Segments, SelfIntersect)
        Entity const* const list = context_.referenced(curve, 0, {}, "Points", false);
        if (list == nullptr) {
            return false;
        }
        std::vector<Vector3> all;
        for (Value const& v : context_.list(*list, 0)) {
            Vector3 c{};
            if (!context_.readVector(v, 2, c)) {
                return false;
            }
            all.push_back(c);
        }
        auto const at = [&](Value const& index, Vector3& p) {
            std::optional<double> const n = context_.number(index);
            if (!n || *n < 1 || *n > static_cast<double>(all.size())) {
                return false;
            }
            p = all[static_cast<std::size_t>(*n) - 1];
            return true;
        };
        auto const segments = context_.list(curve, 1);
        if (segments.empty()) {
            for (Vector3 const& p : all) {
                append(out, p);
            }
        }
        for (Value const& segment : segments) {
            auto const indices = context_.file.elements(context_.file.unwrapped(segment));
            bool const arc = segment.kind == ValueKind::typed && context_.file.typeNames[segment.size] == "IFCARCINDEX";
            std::vector<Vector3> corners(indices.size());
            for (std::size_t k = 0; k < indices.size(); ++k) {
                if (!at(indices[k], corners[k])) {
                    context_.report(curve, "a segment index lies outside the points: the curve is left out");
                    return false;
                }
            }
            if (arc && corners.size() == 3) {
                arcThrough(corners[0], corners[1], corners[2], out);
            } else {
                for (Vector3 const& p : corners) {
                    append(out, p);
                }
            }
        }
        return out.size() >= 2;
    }

    // The arc from a through b to c, in their plane.
    void arcThrough(Vector3 const& a, Vector3 const& b, Vector3 const& c, std::vector<Vector3>& out)
    {
        Vector3 const ab = sub(b, a);
        Vector3 const ac = sub(c, a);
        Vector3 const n = cross(ab, ac);
        double const nn = dot(n, n);
        if (!(nn > 1e-24)) {
            append(out, a);
            append(out, c);
            return;
        }
        // Centre of the circle through three points.
        Vector3 const term = axpy(scaledCross(cross(n, ab), dot(ac, ac)), 1.0, scaledCross(cross(ac, n), dot(ab, ab)));
        Vector3 const centre = axpy(a, 1.0 / (2 * nn), term);
        Vector3 const u = *unit(sub(a, centre));
        Vector3 const v = *unit(cross(*unit(n), u));
        double const r = std::sqrt(dot(sub(a, centre), sub(a, centre)));
        auto const angle = [&](Vector3 const& p) {
            double t = std::atan2(dot(sub(p, centre), v), dot(sub(p, centre), u));
            return t < 0 ? t + 2 * pi : t;
        };
        double const sweep = angle(c);
        Transform const frame = fromRows(u, v, *unit(n), centre);
        appendArc(frame, r, 0, sweep, reader_.options().discretization.numberOfCircleSegments(r), out);
    }

    static Vector3 scaledCross(Vector3 const& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }

    bool trimmed(Entity const& curve, std::vector<Vector3>& out)
    {
        // IfcTrimmedCurve(BasisCurve, Trim1, Trim2, SenseAgreement, MasterRepresentation)
        Entity const* const basis = context_.referenced(curve, 0, {}, "BasisCurve", false);
        if (basis == nullptr) {
            return false;
        }
        bool const sense = context_.enumeration(curve, 3) != "F";
        // A trim: a parameter when given (preferred unless the master representation says CARTESIAN), else a point.
        bool const cartesianFirst = context_.enumeration(curve, 4) == "CARTESIAN";
        // Plain flags rather than optionals: GCC 12 misreads optionals filled inside lambdas as uninitialised.
        struct Trim {
            bool hasParameter = false;
            double parameter = 0;
            bool hasPoint = false;
            Vector3 at{};
        };
        auto const trim = [&](std::size_t i) {
            Trim t;
            for (Value const& v : context_.list(curve, i)) {
                if (v.kind == ValueKind::reference) {
                    Entity const* const p = context_.file.resolve(v);
                    if (p != nullptr && point(*p, t.at)) {
                        t.hasPoint = true;
                    }
                } else if (auto const n = context_.number(v)) {
                    t.hasParameter = true;
                    t.parameter = *n;
                }
            }
            if (cartesianFirst && t.hasPoint) {
                t.hasParameter = false;
            }
            return t;
        };
        Trim const t1 = trim(1);
        Trim const t2 = trim(2);
        std::string_view const type = context_.typeName(*basis);
        if (type == "IFCCIRCLE") {
            Transform frame{};
            double r = 0;
            if (!circle(*basis, frame, r)) {
                return false;
            }
            auto const angleOf = [&](Trim const& t, double& angle) {
                if (t.hasParameter) {
                    angle = t.parameter * reader_.planeAngleUnit();
                    return true;
                }
                if (t.hasPoint) {
                    Vector3 const d = sub(t.at, {frame[9], frame[10], frame[11]});
                    angle = std::atan2(dot(d, {frame[3], frame[4], frame[5]}), dot(d, {frame[0], frame[1], frame[2]}));
                    return true;
                }
                return false;
            };
            double a1 = 0;
            double a2 = 0;
            if (!angleOf(t1, a1) || !angleOf(t2, a2)) {
                context_.report(curve, "the trimmed circle has no usable trims");
                return false;
            }
            // Counter-clockwise from Trim1 to Trim2 when the senses agree, clockwise otherwise, once round at most:
            // the angles count modulo a full turn, however large the file writes them.
            double sweep = std::fmod(a2 - a1, 2 * pi);
            if (!std::isfinite(sweep)) {
                context_.report(curve, "the trimmed circle has no usable trims");
                return false;
            }
            if (sense && sweep <= 0) {
                sweep += 2 * pi;
            } else if (!sense && sweep >= 0) {
                sweep -= 2 * pi;
            }
            appendArc(frame, r, a1, sweep, reader_.options().discretization.numberOfCircleSegments(r), out);
            return true;
        }
        if (type == "IFCLINE") {
            Entity const* const pnt = context_.referenced(*basis, 0, {context_.types.cartesianPoint}, "Pnt", false);
            Entity const* const dir = context_.referenced(*basis, 1, {}, "Dir", false);
            Entity const* const orientation =
                dir != nullptr ? context_.referenced(*dir, 0, {context_.types.direction}, "Orientation", false)
                               : nullptr;
            Vector3 origin{};
            Vector3 d{};
            if (pnt == nullptr || orientation == nullptr || !point(*pnt, origin) ||
                !context_.readVector(*orientation, 0, 2, d)) {
                return false;
            }
            double const magnitude =
                context_.isUnset(*dir, 1) ? 1.0 : context_.number(*context_.attribute(*dir, 1)).value_or(1.0);
            Vector3 const step = unit(d).value_or(Vector3{1, 0, 0});
            auto const at = [&](Trim const& t, Vector3& p) {
                if (t.hasParameter) {
                    p = axpy(origin, t.parameter * magnitude, step);
                    return true;
                }
                p = t.at;
                return t.hasPoint;
            };
            Vector3 a{};
            Vector3 b{};
            if (!at(t1, a) || !at(t2, b)) {
                return false;
            }
            append(out, a);
            append(out, b);
            return true;
        }
        if (t1.hasPoint && t2.hasPoint) {
            // Other basis curves between trimming points: their chord.
            context_.report(curve, "a trimmed " + shortenedText(type) + " is followed by its chord");
            append(out, t1.at);
            append(out, t2.at);
            return true;
        }
        context_.report(curve, "a trimmed curve of type " + shortenedText(type) + " cannot be followed here");
        return false;
    }
};

} // namespace

std::optional<std::vector<Vector3>> readPolyline3D(GeometryReader& reader, Entity const& curve)
{
    std::vector<Vector3> corners;
    Reader r(reader);
    if (!r.read(curve, true, corners)) {
        return std::nullopt;
    }
    if (corners.size() < 2) {
        reader.context().report(curve, "the curve gives fewer than two distinct points: nothing follows it");
        return std::nullopt;
    }
    return corners;
}

double polylineLength(std::vector<Vector3> const& corners)
{
    double total = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        total += std::sqrt(dot(sub(corners[i], corners[i - 1]), sub(corners[i], corners[i - 1])));
    }
    return total;
}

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
