#include "Ifc/Geometry/CountPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/RoundSolidsPrivate.h"
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::geometry {

namespace {

// The axis of revolution in the profile's plane: through `origin`, along the unit `along`.
struct AxisLine {
    Point2 origin;
    Point2 along;
};

// An IfcAxis1Placement(Location, Axis) that lies in the profile's plane; nothing, reported, otherwise.
std::optional<AxisLine> readAxisLine(GeometryReader& reader, Entity const& item, Entity const& axis)
{
    ExtractContext const& context = reader.context();
    if (!reader.isType(axis, "IFCAXIS1PLACEMENT")) {
        context.report(item,
                       "Axis is " + context.shownTypeName(axis) + ", not an IfcAxis1Placement: the solid is left out");
        return std::nullopt;
    }
    Entity const* const location = context.referenced(axis, 0, {context.types.cartesianPoint}, "Location", false);
    Vector3 o{};
    Value const* const coordinates = location != nullptr ? context.attribute(*location, 0) : nullptr;
    if (coordinates == nullptr || !context.readVector(*coordinates, 2, o)) {
        context.report(item, "the axis of revolution has no usable location: the solid is left out");
        return std::nullopt;
    }
    // Axis defaults to z, square to the profile's plane, so a usable axis always states its direction.
    std::optional<Vector3> const d =
        context.isUnset(axis, 1) ? Vector3{0, 0, 1} : readDirection(reader, axis, 1, false);
    if (!d) {
        return std::nullopt;
    }
    double const inPlane = std::hypot((*d)[0], (*d)[1]);
    // A location off the plane by more than a rounding error, or a direction that leaves it, is not an axis of
    // the profile's plane, and the side tests below would not hold.
    constexpr double tilt = 1e-6;
    if (!(std::abs((*d)[2]) <= tilt) || !(std::abs(o[2]) <= tilt * std::max(1.0, std::hypot(o[0], o[1])))) {
        context.report(item, "the axis of revolution does not lie in the profile's plane: the solid is left out");
        return std::nullopt;
    }
    return AxisLine{{o[0], o[1]}, {(*d)[0] / inPlane, (*d)[1] / inPlane}};
}

// A profile corner in the axis' terms: t along the axis from its origin, s across it (signed: the side).
struct AxisPoint {
    double t;
    double s;
};

AxisPoint axisPoint(AxisLine const& axis, Point2 const& p)
{
    double const dx = p[0] - axis.origin[0];
    double const dy = p[1] - axis.origin[1];
    return {dx * axis.along[0] + dy * axis.along[1], axis.along[0] * dy - axis.along[1] * dx};
}

// Where the profile lands at each ring: corner (t, s) goes to origin + t·along + s·(cos φ·across + sin φ·z).
class Revolution {
public:
    Revolution(AxisLine const& axis, double angle, std::uint32_t segments, bool full)
        : axis_(axis), origin_{axis.origin[0], axis.origin[1], 0}, along_{axis.along[0], axis.along[1], 0},
          across_{-axis.along[1], axis.along[0], 0}, segments_(segments), rings_(full ? segments : segments + 1)
    {
        cosines_.reserve(rings_);
        sines_.reserve(rings_);
        for (std::uint32_t k = 0; k < rings_; ++k) {
            double const phi = angle * static_cast<double>(k) / static_cast<double>(segments);
            cosines_.push_back(std::cos(phi));
            sines_.push_back(std::sin(phi));
        }
    }

    /// Where a corner that moves from `start` at the first ring to `end` at the last lies at `ring` (tapered
    /// revolutions: linear in the cylindrical coordinates).
    [[nodiscard]] Vector3 at(AxisPoint const& start, AxisPoint const& end, std::uint32_t ring) const
    {
        double const f = static_cast<double>(ring) / static_cast<double>(segments_);
        return at({start.t + (end.t - start.t) * f, start.s + (end.s - start.s) * f}, ring);
    }

    [[nodiscard]] Vector3 at(AxisPoint const& p, std::uint32_t ring) const
    {
        double const c = p.s * cosines_[ring];
        return {origin_[0] + p.t * along_[0] + c * across_[0], origin_[1] + p.t * along_[1] + c * across_[1],
                p.s * sines_[ring]};
    }
    /// Faces run between ring r and ring next(r), r < segments; a full turn closes back on ring 0.
    [[nodiscard]] std::uint32_t segments() const { return segments_; }
    [[nodiscard]] std::uint32_t rings() const { return rings_; }
    [[nodiscard]] std::uint32_t next(std::uint32_t ring) const { return (ring + 1) % rings_; }

    [[nodiscard]] AxisPoint local(Point2 const& p) const { return axisPoint(axis_, p); }

private:
    AxisLine axis_;
    Vector3 origin_;
    Vector3 along_;
    Vector3 across_;
    std::uint32_t segments_;
    std::uint32_t rings_;
    std::vector<double> cosines_;
    std::vector<double> sines_;
};

// Every loop of the start profile with the loop of the end profile that it turns into (the same one when the
// revolution is not tapered): outer ones counter-clockwise, holes clockwise.
template <class Visit> void forEachLoop(Profile const& start, Profile const& end, Visit&& visit)
{
    for (std::size_t a = 0; a < start.areas.size(); ++a) {
        visit(start.areas[a].outer, end.areas[a].outer);
        for (std::size_t h = 0; h < start.areas[a].holes.size(); ++h) {
            visit(start.areas[a].holes[h], end.areas[a].holes[h]);
        }
    }
}

// True when both profiles have the same areas, holes and corners, so that corners correspond one to one.
bool sameShape(Profile const& a, Profile const& b)
{
    if (a.areas.size() != b.areas.size()) {
        return false;
    }
    bool same = true;
    for (std::size_t i = 0; i < a.areas.size() && same; ++i) {
        same = a.areas[i].holes.size() == b.areas[i].holes.size();
    }
    forEachLoop(a, same ? b : a,
                [&](Loop2 const& x, Loop2 const& y) { same = same && x.points.size() == y.points.size(); });
    return same;
}

// The round sides of one loop: per run of edges (forEachEdgeRun) a column of points, one per ring and corner, a
// corner on the axis that stays there one point for all rings, so that the faces there are triangles and none is
// degenerate.
void revolveLoop(Loop2 const& loop, Loop2 const& endLoop, Revolution const& revolution, double onAxis, bool flipped,
                 Mesh& mesh, std::vector<std::uint32_t>& column)
{
    std::size_t const count = loop.points.size();
    std::uint32_t const rings = revolution.rings();
    forEachEdgeRun(loop, [&](std::size_t first, std::size_t corners, bool wraps) {
        std::size_t const own = wraps ? corners - 1 : corners;
        column.assign(rings * own, 0);
        for (std::size_t c = 0; c < own; ++c) {
            AxisPoint p = revolution.local(loop.points[(first + c) % count]);
            AxisPoint q = revolution.local(endLoop.points[(first + c) % count]);
            if (std::abs(p.s) <= onAxis && std::abs(q.s) <= onAxis && std::abs(p.t - q.t) <= onAxis) {
                p.s = 0;
                std::uint32_t const single = mesh.addPoint(revolution.at(p, 0));
                for (std::uint32_t r = 0; r < rings; ++r) {
                    column[r * own + c] = single;
                }
                continue;
            }
            p.s = std::abs(p.s) <= onAxis ? 0 : p.s;
            q.s = std::abs(q.s) <= onAxis ? 0 : q.s;
            for (std::uint32_t r = 0; r < rings; ++r) {
                column[r * own + c] = mesh.addPoint(revolution.at(p, q, r));
            }
        }
        auto const at = [&](std::uint32_t r, std::size_t c) { return column[r * own + c % own]; };
        for (std::uint32_t r = 0; r < revolution.segments(); ++r) {
            std::uint32_t const n = revolution.next(r);
            for (std::size_t c = 0; c + 1 < corners; ++c) {
                std::uint32_t const a = at(r, c);
                std::uint32_t const b = at(r, c + 1);
                std::uint32_t const e = at(n, c + 1);
                std::uint32_t const d = at(n, c);
                if (a == d && b == e) {
                    continue; // an edge along the axis sweeps no area
                }
                if (a == d) {
                    mesh.addFace(flipped ? std::initializer_list<std::uint32_t>{a, e, b}
                                         : std::initializer_list<std::uint32_t>{a, b, e},
                                 true);
                } else if (b == e) {
                    mesh.addFace(flipped ? std::initializer_list<std::uint32_t>{a, d, b}
                                         : std::initializer_list<std::uint32_t>{a, b, d},
                                 true);
                } else if (flipped) {
                    mesh.addFace({a, d, e, b}, true);
                } else {
                    mesh.addFace({a, b, e, d}, true);
                }
            }
        }
    });
}

} // namespace

namespace {

// The common reading of IfcRevolvedAreaSolid(SweptArea, Position, Axis, Angle) and its tapered form, whose
// EndSweptArea (attribute 4) `endArea` names when given.
std::optional<Mesh> revolve(GeometryReader& reader, Entity const& item, Entity const* endArea)
{
    ExtractContext const& context = reader.context();
    Entity const* const sweptArea = context.referenced(item, 0, {}, "SweptArea", false);
    Entity const* const axisPlacement = context.referenced(item, 2, {}, "Axis", false);
    Value const* const angleValue = context.attribute(item, 3);
    std::optional<double> const angle = angleValue != nullptr ? context.number(*angleValue) : std::nullopt;
    if (sweptArea == nullptr || axisPlacement == nullptr) {
        return std::nullopt;
    }
    double const radians = angle ? *angle * reader.planeAngleUnit() : 0.0;
    if (!std::isfinite(radians) || radians == 0) {
        context.report(item, "Angle is not a non-zero angle: the solid is left out");
        return std::nullopt;
    }
    std::optional<AxisLine> const axis = readAxisLine(reader, item, *axisPlacement);
    if (!axis) {
        return std::nullopt;
    }
    std::optional<Profile> const profile = reader.profile(*sweptArea);
    if (!profile || profile->areas.empty()) {
        return std::nullopt;
    }
    std::optional<Profile> const endProfile = endArea != nullptr ? reader.profile(*endArea) : std::nullopt;
    if (endArea != nullptr && !endProfile) {
        return std::nullopt;
    }
    if (endProfile && !sameShape(*profile, *endProfile)) {
        context.report(item, "the end profile's loops and corners do not match the start profile's: the solid is "
                             "left out");
        return std::nullopt;
    }
    Profile const& end = endProfile ? *endProfile : *profile;

    // The side of the axis the profiles lie on, and their largest radius, which sets the number of rings.
    double lowest = 0;
    double highest = 0;
    double extent = 0;
    forEachLoop(*profile, end, [&](Loop2 const& loop, Loop2 const& endLoop) {
        for (Loop2 const* l : {&loop, &endLoop}) {
            for (Point2 const& p : l->points) {
                double const s = axisPoint(*axis, p).s;
                lowest = std::min(lowest, s);
                highest = std::max(highest, s);
                extent = std::max({extent, std::abs(p[0] - axis->origin[0]), std::abs(p[1] - axis->origin[1])});
            }
        }
    });
    // Corners this close to the axis are on it: their rings would be points.
    double const onAxis = 1e-9 * extent;
    if (highest > onAxis && lowest < -onAxis) {
        context.report(item, "the profile lies on both sides of the axis of revolution: the solid is left out");
        return std::nullopt;
    }
    double const radius = std::max(highest, -lowest);
    if (!(radius > onAxis)) {
        context.report(item, "the profile lies on the axis of revolution: the solid is left out");
        return std::nullopt;
    }

    constexpr double turn = 2 * std::numbers::pi;
    double sweep = radians;
    if (std::abs(sweep) > turn * (1 + 1e-9)) {
        context.report(item, "Angle exceeds a full turn: one turn is drawn");
        sweep = std::copysign(turn, sweep);
    }
    // A tapered full turn ends on another profile than it starts with: it keeps both caps.
    bool const full = !endProfile && std::abs(sweep) >= turn * (1 - 1e-9);
    std::uint32_t const perTurn = circleSegments(reader, radius);
    auto const share = boundedCount(perTurn * std::abs(sweep) / turn - 1e-9, 1, perTurn);
    if (!share) {
        context.report(item, "Angle is not a finite angle: the solid is left out");
        return std::nullopt;
    }
    std::uint32_t const segments = std::abs(sweep) >= turn * (1 - 1e-9) ? perTurn : static_cast<std::uint32_t>(*share);
    Revolution const revolution(*axis, sweep, segments, full);
    // Revolving the profile's +z side forward (a positive angle on the profile's side of the axis) sweeps towards +z:
    // the sides wind as the loops do and the start cap against them. Either sign flips that.
    bool const flipped = (highest > onAxis) != (sweep > 0);

    Mesh mesh;
    std::size_t corners = 0;
    forEachLoop(*profile, end, [&](Loop2 const& loop, Loop2 const&) { corners += loop.points.size(); });
    mesh.points.reserve(corners * (revolution.rings() + 2));
    std::vector<std::uint32_t> scratch;
    if (!full) {
        // Caps: the start one against the sweep, the end one along it, each with the profile's holes.
        for (bool const atEnd : {false, true}) {
            std::uint32_t const ring = atEnd ? revolution.rings() - 1 : 0;
            bool const reversed = atEnd == flipped;
            for (ProfileArea const& area : (atEnd ? end : *profile).areas) {
                mesh.beginFace();
                auto const addCapLoop = [&](Loop2 const& loop) {
                    std::size_t const n = loop.points.size();
                    scratch.clear();
                    for (std::size_t i = 0; i < n; ++i) {
                        AxisPoint p = revolution.local(loop.points[reversed ? n - 1 - i : i]);
                        if (std::abs(p.s) <= onAxis) {
                            p.s = 0;
                        }
                        scratch.push_back(mesh.addPoint(revolution.at(p, ring)));
                    }
                    mesh.addLoop(scratch);
                };
                addCapLoop(area.outer);
                for (Loop2 const& hole : area.holes) {
                    addCapLoop(hole);
                }
            }
        }
    }
    forEachLoop(*profile, end, [&](Loop2 const& loop, Loop2 const& endLoop) {
        revolveLoop(loop, endLoop, revolution, onAxis, flipped, mesh, scratch);
    });
    mesh.transform(readPosition3D(reader, item, 1));
    return mesh;
}

} // namespace

std::optional<Mesh> readRevolvedAreaSolid(GeometryReader& reader, Entity const& item)
{
    // IfcRevolvedAreaSolid(SweptArea, Position, Axis, Angle)
    return revolve(reader, item, nullptr);
}

std::optional<Mesh> readRevolvedAreaSolidTapered(GeometryReader& reader, Entity const& item)
{
    // IfcRevolvedAreaSolidTapered(SweptArea, Position, Axis, Angle, EndSweptArea)
    Entity const* const endArea = reader.context().referenced(item, 4, {}, "EndSweptArea", false);
    if (endArea == nullptr) {
        return std::nullopt;
    }
    return revolve(reader, item, endArea);
}

} // namespace zet::ifc::geometry
