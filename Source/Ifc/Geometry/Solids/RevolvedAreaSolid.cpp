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

// Every loop of the profile, outer ones counter-clockwise, holes clockwise.
template <class Visit> void forEachLoop(Profile const& profile, Visit&& visit)
{
    for (ProfileArea const& area : profile.areas) {
        visit(area.outer);
        for (Loop2 const& hole : area.holes) {
            visit(hole);
        }
    }
}

// The round sides of one loop: per run of edges (forEachEdgeRun) a column of points, one per ring and corner, a
// corner on the axis one point for all rings, so that the faces there are triangles and none is degenerate.
void revolveLoop(Loop2 const& loop, Revolution const& revolution, double onAxis, bool flipped, Mesh& mesh,
                 std::vector<std::uint32_t>& column)
{
    std::size_t const count = loop.points.size();
    std::uint32_t const rings = revolution.rings();
    forEachEdgeRun(loop, [&](std::size_t first, std::size_t corners, bool wraps) {
        std::size_t const own = wraps ? corners - 1 : corners;
        column.assign(rings * own, 0);
        for (std::size_t c = 0; c < own; ++c) {
            AxisPoint p = revolution.local(loop.points[(first + c) % count]);
            if (std::abs(p.s) <= onAxis) {
                p.s = 0;
                std::uint32_t const single = mesh.addPoint(revolution.at(p, 0));
                for (std::uint32_t r = 0; r < rings; ++r) {
                    column[r * own + c] = single;
                }
                continue;
            }
            for (std::uint32_t r = 0; r < rings; ++r) {
                column[r * own + c] = mesh.addPoint(revolution.at(p, r));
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

std::optional<Mesh> readRevolvedAreaSolid(GeometryReader& reader, Entity const& item)
{
    // IfcRevolvedAreaSolid(SweptArea, Position, Axis, Angle)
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

    // The side of the axis the profile lies on, and its largest radius, which sets the number of rings.
    double lowest = 0;
    double highest = 0;
    double extent = 0;
    forEachLoop(*profile, [&](Loop2 const& loop) {
        for (Point2 const& p : loop.points) {
            double const s = axisPoint(*axis, p).s;
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
            extent = std::max({extent, std::abs(p[0] - axis->origin[0]), std::abs(p[1] - axis->origin[1])});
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
    bool const full = std::abs(sweep) >= turn * (1 - 1e-9);
    std::uint32_t const perTurn = circleSegments(reader, radius);
    auto const share = boundedCount(perTurn * std::abs(sweep) / turn - 1e-9, 1, perTurn);
    if (!share) {
        context.report(item, "Angle is not a finite angle: the solid is left out");
        return std::nullopt;
    }
    std::uint32_t const segments = full ? perTurn : static_cast<std::uint32_t>(*share);
    Revolution const revolution(*axis, sweep, segments, full);
    // Revolving the profile's +z side forward (a positive angle on the profile's side of the axis) sweeps towards +z:
    // the sides wind as the loops do and the start cap against them. Either sign flips that.
    bool const flipped = (highest > onAxis) != (sweep > 0);

    Mesh mesh;
    std::size_t corners = 0;
    forEachLoop(*profile, [&](Loop2 const& loop) { corners += loop.points.size(); });
    mesh.points.reserve(corners * (revolution.rings() + 2));
    std::vector<std::uint32_t> scratch;
    if (!full) {
        // Caps: the start one against the sweep, the end one along it, each with the profile's holes.
        for (bool const end : {false, true}) {
            std::uint32_t const ring = end ? revolution.rings() - 1 : 0;
            bool const reversed = end == flipped;
            for (ProfileArea const& area : profile->areas) {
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
    forEachLoop(*profile, [&](Loop2 const& loop) { revolveLoop(loop, revolution, onAxis, flipped, mesh, scratch); });
    mesh.transform(readPosition3D(reader, item, 1));
    return mesh;
}

} // namespace zet::ifc::geometry
